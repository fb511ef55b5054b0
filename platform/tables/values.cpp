/*
 * Converts between calendar dates and the day numbers that tables store, refusing whatever falls
 * outside the years 1 to 9999.
 */
#include "platform/tables/values.h"

#include <chrono>

namespace tables {
namespace {

namespace chrono = std::chrono;

// The day before 1 January of the year 1, so that day gets number 1, and 1 January 1970 gets
// 719163.
constexpr chrono::sys_days kDayZero = chrono::year{0} / 12 / 31;
constexpr int64_t kLastDay = (chrono::sys_days{chrono::year{9999} / 12 / 31} - kDayZero).count();

}  // namespace

std::optional<int32_t> EncodeDate(DosDate date) {
  const auto day = chrono::year{date.year} / date.month / date.day;
  // Without ok(), sys_days would carry 30 February over into March.
  if (date.year < 1 || date.year > 9999 || !day.ok()) return std::nullopt;
  return (chrono::sys_days{day} - kDayZero).count();
}

std::optional<DosDate> DecodeDate(int64_t day_number) {
  if (day_number < 1 || day_number > kLastDay) return std::nullopt;
  const chrono::year_month_day day = kDayZero + chrono::days{day_number};
  return DosDate{static_cast<uint16_t>(int{day.year()}),
                 static_cast<uint8_t>(unsigned{day.month()}),
                 static_cast<uint8_t>(unsigned{day.day()})};
}

}  // namespace tables

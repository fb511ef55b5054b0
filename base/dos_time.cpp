/*
 * Lets the standard calendar do the work on dates, while the time of day is plain arithmetic on
 * the seconds within a day.
 */
#include "base/dos_time.h"

#include <chrono>

uint32_t SecondsSince1970(DosDate date, DosTime time) {
  using namespace std::chrono;
  const sys_days days = year{date.year} / month{date.month} / day{date.day};
  return static_cast<uint32_t>(days.time_since_epoch().count() * kSecondsPerDay +
                               SecondsOfDay(time));
}

bool DateExists(DosDate date) {
  if (date.year > kDosLastYear) return false;
  // 1980 is a leap year, so 29 February passes for any earlier year, 1979 included.
  const int year = date.year < kDosFirstYear ? kDosFirstYear : date.year;
  return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{date.month},
                                     std::chrono::day{date.day}}
      .ok();
}

DosDate DateOf(uint32_t seconds) {
  const std::chrono::year_month_day date{
      std::chrono::sys_days{std::chrono::days{seconds / kSecondsPerDay}}};
  return {static_cast<uint16_t>(int{date.year()}), static_cast<uint8_t>(unsigned{date.month()}),
          static_cast<uint8_t>(unsigned{date.day()})};
}

DosTime TimeOf(uint32_t seconds) {
  // The operators run from left to right. 90061 seconds leave 3661 within the day, so hour 1; 61
  // within the hour, so minute 1; and 1 within the minute.
  return {static_cast<uint8_t>(seconds % kSecondsPerDay / kSecondsPerHour),
          static_cast<uint8_t>(seconds % kSecondsPerHour / kSecondsPerMinute),
          static_cast<uint8_t>(seconds % kSecondsPerMinute)};
}

const char* MonthName(int month) {
  static constexpr const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "???";
}

// Dates and times of day as DOS gives them, packs them into words, and counts them in seconds.
// All are local time; no time zone comes into it.
#pragma once

#include <cstdint>

inline constexpr int32_t kSecondsPerMinute = 60;
inline constexpr int32_t kSecondsPerHour = 3600;
inline constexpr int32_t kSecondsPerDay = 86400;
inline constexpr int kDosFirstYear = 1980;
inline constexpr int kDosLastYear = 2107;

struct DosDate {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  bool operator==(const DosDate&) const = default;
};

struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  bool operator==(const DosTime&) const = default;
};

// A year before 1980 packs as 1980.
constexpr uint16_t PackDate(DosDate date) {
  const int years = date.year < kDosFirstYear ? 0 : date.year - kDosFirstYear;
  return static_cast<uint16_t>(years * 512 + date.month * 32 + date.day);
}
constexpr uint16_t PackTime(DosTime time) {
  return static_cast<uint16_t>(time.hour * 2048 + time.minute * 32 + time.second / 2);
}
constexpr DosDate UnpackDate(uint16_t word) {
  return {static_cast<uint16_t>(kDosFirstYear + (word >> 9)), static_cast<uint8_t>(word >> 5 & 15),
          static_cast<uint8_t>(word & 31)};
}
constexpr DosTime UnpackTime(uint16_t word) {
  return {static_cast<uint8_t>(word >> 11), static_cast<uint8_t>(word >> 5 & 63),
          static_cast<uint8_t>((word & 31) * 2)};
}

// Whether the calendar and the clock have this day and time. A year before 1980 stands for
// 1980, as it packs; one after 2107 does not fit in the word.
bool DateExists(DosDate date);
constexpr bool TimeExists(DosTime time) {
  return time.hour < 24 && time.minute < 60 && time.second < 60;
}

constexpr int32_t SecondsOfDay(DosTime time) {
  return time.hour * kSecondsPerHour + time.minute * kSecondsPerMinute + time.second;
}

// Between the calendar and seconds since 1 January 1970.
uint32_t SecondsSince1970(DosDate date, DosTime time = {});
DosDate DateOf(uint32_t seconds);
DosTime TimeOf(uint32_t seconds);

// "Jan" to "Dec"; "???" for any other number.
const char* MonthName(int month);

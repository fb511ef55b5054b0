// What tables are made of, and the engine's results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/dos_time.h"

namespace tables {

enum Code : uint16_t {
  kOk = 0,
  kIoError = 1,
  kNoDirectory = 2,
  kDiskFull = 6,
  kLocked = 9,  // by another user
  kReadOnly = 22,
  kWrongType = 30,
  kOutOfRange = 33,
  kRecordDeleted = 50,
  kNoSuchField = 74,
  kNotOpen = 76,
  kNotFound = 89,
  kNoKey = 94,
  kDamaged = 95,
  kKeyViolation = 97,
  kNoSuchTable = 99,
  kEndOfTable = 101,
  kStartOfTable = 102,
  kNotATable = 103,
};

struct FieldType {
  enum Kind : uint8_t { kAlpha, kShort, kNumber, kDate } kind;
  uint8_t width = 0;  // in characters, of kAlpha
};
constexpr FieldType Alpha(int width) { return {FieldType::kAlpha, static_cast<uint8_t>(width)}; }
inline constexpr FieldType kShort{FieldType::kShort};
inline constexpr FieldType kNumber{FieldType::kNumber};
inline constexpr FieldType kDate{FieldType::kDate};

struct Field {
  std::string name;
  FieldType type;
};

// Blank, a number (a date is its day number), or a text that is not empty.
using Value = std::variant<std::monostate, int64_t, std::string>;
using Row = std::vector<Value>;

inline bool IsBlank(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// Day 1 is 1 January of the year 1. Nothing for a day that the years 1 to 9999 do not have.
std::optional<int32_t> EncodeDate(DosDate date);
std::optional<DosDate> DecodeDate(int64_t day_number);

}  // namespace tables

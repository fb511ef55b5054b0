// The PCL converter: it makes a DCX file of fine fax pages from a PCL 5 print file or plain text.
// One call converts one file, and calls the host back now and then so that it can get on with its
// other work.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pcl {

enum class Result : uint8_t {
  kDone = 0,
  kFailed = 1,      // there is no output
  kIncomplete = 2,  // the output holds the pages as far as they could be drawn
  kStopped = 3,     // by the host; there is no output
};

// Operators list these numbers in their configuration: keep them as they are.
enum class Error : uint16_t {
  kNone = 0,
  kBadOption = 1,
  kNoMemory = 2,
  kCannotRead = 3,
  kCannotWrite = 4,
  kNoTypeface = 5,
  kNoWidthTable = 6,
  kNoPages = 7,
  kTooManyPages = 8,
  kTooComplex = 9,  // too much downloaded, macros nested too deep, or no end of drawing
  kTruncated = 10,  // the file ends inside a command's data
  kPlotterGraphics = 11,
  kUnsupportedFont = 12,
  kOtherLanguage = 13,
  kUnsupportedRaster = 14,
};

// What the converter and its host tell each other during a call.
struct PclStatus {
  static constexpr uint16_t kNoFinalCall = 0xFFFF;

  uint16_t interval = 16;  // steps of work between two calls of Host::idle; the host's to set
  uint16_t steps = 0;
  int32_t input_length = 0;
  int32_t consumed = 0;
  uint16_t pages = 0;
  Error error_type = Error::kNone;
  std::string message;  // the banner, or what went wrong
};

struct Host {
  int32_t (*free_memory)();
  void* (*allocate)(uint16_t size);  // null when there is none
  void (*release)(void* block);
  bool (*idle)(PclStatus& status);  // false stops the conversion
};

// The first argument is the directory of the width table. The others, in any order:
//   FILE      the input; the output is written beside it with the extension .DCX
//   -Fdir     the directory of the typeface index
//   -Wname    the width table
//   -Ipcl     the input's format, and
//   -Odcx     the output's; there are no others
//   -V        converts nothing: the result is the major version, the error type the minor one
// Any other option is passed over.
Result PclConvert(std::span<const std::string> arguments, PclStatus& status, const Host& host);

}  // namespace pcl

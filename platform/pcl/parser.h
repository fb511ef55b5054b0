// Cuts a print file into commands and stretches of text. It knows the syntax of PCL and of the PJL
// around it, and so what is another printer's language; of what a command means it knows only
// whether data follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/dos.h"
#include "platform/pcl/progress.h"

namespace pcl {

// A command's characters without the escape and the value, the last in upper case: "&lO", "(sB",
// "(U", "E".
constexpr uint32_t Code(std::string_view characters) {
  uint32_t code = 0;
  for (char c : characters) code = code << 8 | static_cast<uint8_t>(c);
  return code;
}

struct Command {
  // What is not an escape sequence has one of these codes, and its bytes in `data`.
  static constexpr uint32_t kText = 1;        // with its control codes
  static constexpr uint32_t kPjlSetting = 2;  // "PAPER=A4": upper case, no blanks

  uint32_t code = 0;
  double value = 0;
  bool relative = false;  // the value has a sign
  std::string data;

  int number() const { return static_cast<int>(value); }
};

inline constexpr int kUniversalExit = -12345;  // as the value of "%X"

class Parser {
 public:
  Parser(dos::Handle file, Bytes buffer, Progress& progress);

  // Whether the file begins with text that has no escape in sight.
  bool LooksLikePlainText();
  // False at the end of the file.
  bool Next(Command& command);

 private:
  static constexpr int kEnd = -1;

  // What has been read but not taken: at least `wanted` bytes, unless the file ends first.
  std::string_view Ahead(size_t wanted = 1);
  int Peek();
  void Take(size_t count = 1);

  bool ReadJobControl(Command& command);
  std::string ReadPjlLine();
  void SkipOtherLanguage();
  void RefuseOtherLanguage();
  void ReadText(Command& command);
  bool ReadEscape(Command& command);
  bool ReadParameter(Command& command);
  void ReadValue(Command& command);
  void ReadData(Command& command);

  dos::Handle file_;
  Bytes buffer_;
  Progress& progress_;
  size_t begin_ = 0, end_ = 0;
  bool between_jobs_ = true;
  // The leading characters of an escape sequence that has more parameters to come.
  std::optional<uint32_t> group_;
};

}  // namespace pcl

// The language of the install script. Each line copies a file or runs a program:
//
//   1 A:\TALVEX.HLP $(QRXPATH)\TALVEX.HLP
//   $if(UPGRADE)$if(NetBIOS)2 EXEC $(QRXPATH)\CONVERT.EXE /all
//
// The number is the disk's. A line is dropped unless all its symbols are defined, and one that does
// not begin with a number is a comment. Names match without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr size_t kLongestScriptLine = 159;

class ScriptNames {
 public:
  void DefineSymbol(std::string_view name) { symbols_.emplace_back(name); }
  void DefineVariable(std::string_view name, std::string_view value) {
    variables_.emplace_back(name, value);
  }

  struct Expansion {
    enum { kKept, kDropped, kUnclosed, kTooLong } status;
    std::string line{};
  };
  // A variable that is not defined stands for nothing.
  Expansion ExpandScriptLine(std::string_view line) const;

 private:
  std::vector<std::string> symbols_;
  std::vector<std::pair<std::string, std::string>> variables_;
};

struct ScriptLine {
  enum { kComment, kCopy, kExec } kind = kComment;
  int disk = 0;
  std::vector<std::string> words{};  // source and destination, or the program and its arguments
};

// Of an expanded line. Nothing when it has a disk number but is neither of the two kinds.
std::optional<ScriptLine> ParseScriptLine(std::string_view line);

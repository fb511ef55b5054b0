// The editor's lines, with the block marks and bookmarks that travel with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/dos.h"

namespace ui {

inline constexpr int kTabWidth = 8;
inline constexpr int kLongestLoadedLine = 255;
inline constexpr int kLongestTypedLine = 254;
inline constexpr std::string_view kBlanks = " \f";
inline constexpr std::string_view kSeparators = " \f,-.:;";

enum class Mark { kBlockBegin, kBlockEnd, kBookmark1, kBookmark2, kBookmark3 };

struct LineRange {
  int first, last;

  int count() const { return last - first + 1; }
  bool Holds(int line) const { return line >= first && line <= last; }
};

// Never without a line.
class TextStore {
 public:
  int count() const { return lines_.size(); }
  LineRange all() const { return {0, count() - 1}; }
  std::string& operator[](int line) { return lines_[line].text; }
  const std::string& operator[](int line) const { return lines_[line].text; }

  void Insert(int before, const std::vector<std::string>& texts);
  // Their marks go with them, and a block that loses one end loses both.
  void Erase(LineRange range);
  // Puts them behind `after`, which lies outside them. Returns that line's new number.
  int Move(LineRange range, int after);
  std::vector<std::string> Copy(LineRange range) const;

  void SetMark(Mark mark, std::optional<int> line);
  std::optional<int> Find(Mark mark) const;
  void SetBlock(std::optional<LineRange> block);
  // Nothing unless both ends are marked, and in order.
  std::optional<LineRange> Block() const;

  // The lines as a file holds them: without trailing blanks, ended by CR LF.
  std::string FileText(LineRange range) const;
  void TrimLines(LineRange range);

  // The memory that the lines take.
  int64_t Footprint() const;

 private:
  struct LineNode {
    std::string text;
    uint8_t marks = 0;  // a bit for each Mark
  };

  std::vector<LineNode> lines_{1};
};

struct ReadRequest {
  dos::Handle file;
  int limit;       // bytes; 0: to the end
  bool text_mode;  // Ctrl-Z ends the file
  int64_t room;    // for the lines' footprint
};

struct LinesRead {
  std::vector<std::string> lines;
  bool out_of_room = false;
  bool failed = false;  // a read did
};

// Expands tabs and drops CR; NUL ends a line, as does its 255th character.
LinesRead ReadLines(const ReadRequest& request);

}  // namespace ui

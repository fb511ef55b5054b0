/*
 * Keeps the editor's text as a list of lines, each with its mark bits, and turns file bytes into
 * such lines and back. Marks are stored in the lines themselves, so inserting, erasing and
 * rotating lines carries them along without renumbering. Find searches for a mark's line when it
 * is asked for. ReadLines feeds a file through LineReader, which charges each line against the
 * room given, by the same measure that Footprint uses.
 */
#include "install/editor/text_store.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace ui {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr int64_t kLineOverhead = sizeof(std::string) + sizeof(size_t);

// Each mark has its own bit, such as 4 for kBookmark1, so one line can carry several.
constexpr uint8_t Bit(Mark mark) { return 1 << static_cast<int>(mark); }

// The first character always stays.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  // Three spaces become one, while an empty line stays empty because substr stops at the end of
  // the text.
  return text.substr(0, std::max<size_t>(TrimRight(text, kBlanks).size(), 1));
}

class LineReader {
 public:
  explicit LineReader(int64_t room) : room_(room) {}

  void Take(char character) {
    if (character == '\r' || read_.out_of_room) return;
    if (character == '\n' || character == '\0') return EndLine();
    // A full line ends when a further character arrives. So 255 characters and a newline make one
    // line, with no empty one after it.
    if (line_.size() == kLongestLoadedLine) EndLine();
    if (character != '\t') return line_.push_back(character);
    // Fills with spaces up to the next tab stop: from length 10 to 16. From 250 the stop would be
    // 256, so the limit of 255 cuts it.
    line_.resize(std::min<size_t>((line_.size() / kTabWidth + 1) * kTabWidth, kLongestLoadedLine),
                 ' ');
  }

  bool full() const { return read_.out_of_room; }

  LinesRead Finish(bool failed) {
    // Keeps a last line that no newline ended. An empty file gives no lines at all.
    if (!line_.empty() && !full()) EndLine();
    read_.failed = failed;
    return std::move(read_);
  }

 private:
  void EndLine() {
    room_ -= kLineOverhead + line_.size();
    // The line that overdraws the room is still added; what follows it is dropped by Take.
    read_.out_of_room = room_ < 0;
    read_.lines.push_back(std::exchange(line_, {}));
  }

  int64_t room_;
  std::string line_;
  LinesRead read_;
};

}  // namespace

void TextStore::Insert(int before, const std::vector<std::string>& texts) {
  auto node = lines_.insert(lines_.begin() + before, texts.size(), {});
  for (const std::string& text : texts) node++->text = text;
}

void TextStore::Erase(LineRange range) {
  const auto first = lines_.begin() + range.first, end = first + range.count();
  // Has to be found out before the erasing, since the marks vanish with their lines.
  const bool ends_block = std::any_of(first, end, [](const LineNode& line) {
    return line.marks & (Bit(Mark::kBlockBegin) | Bit(Mark::kBlockEnd));
  });
  lines_.erase(first, end);
  if (lines_.empty()) lines_.emplace_back();
  if (ends_block) SetBlock(std::nullopt);
}

int TextStore::Move(LineRange range, int after) {
  const auto first = lines_.begin() + range.first, end = first + range.count();
  const auto place = lines_.begin() + after + 1;
  if (after < range.first) {
    std::rotate(place, first, end);
    return after;
  }
  std::rotate(first, end, place);
  return after - range.count();
}

std::vector<std::string> TextStore::Copy(LineRange range) const {
  std::vector<std::string> texts;
  for (int line = range.first; line <= range.last; ++line) texts.push_back(lines_[line].text);
  return texts;
}

void TextStore::SetMark(Mark mark, std::optional<int> line) {
  // A mark sits on one line at most, so its earlier place is cleared first.
  if (const auto earlier = Find(mark)) lines_[*earlier].marks &= ~Bit(mark);
  if (line) lines_[*line].marks |= Bit(mark);
}

std::optional<int> TextStore::Find(Mark mark) const {
  const auto found =
      std::ranges::find_if(lines_, [&](const LineNode& line) { return line.marks & Bit(mark); });
  if (found == lines_.end()) return std::nullopt;
  return found - lines_.begin();
}

void TextStore::SetBlock(std::optional<LineRange> block) {
  SetMark(Mark::kBlockBegin, block ? std::optional(block->first) : std::nullopt);
  SetMark(Mark::kBlockEnd, block ? std::optional(block->last) : std::nullopt);
}

std::optional<LineRange> TextStore::Block() const {
  const LineRange block{Find(Mark::kBlockBegin).value_or(count()),
                        Find(Mark::kBlockEnd).value_or(-1)};
  return block.count() > 0 ? std::optional(block) : std::nullopt;
}

std::string TextStore::FileText(LineRange range) const {
  std::string text;
  for (int line = range.first; line <= range.last; ++line) {
    text.append(WithoutTrailingBlanks(lines_[line].text)).append("\r\n");
  }
  return text;
}

void TextStore::TrimLines(LineRange range) {
  for (int line = range.first; line <= range.last; ++line) {
    lines_[line].text.resize(WithoutTrailingBlanks(lines_[line].text).size());
  }
}

int64_t TextStore::Footprint() const {
  int64_t bytes = 0;
  for (const LineNode& line : lines_) bytes += kLineOverhead + line.text.size();
  return bytes;
}

LinesRead ReadLines(const ReadRequest& request) {
  LineReader reader(request.room);
  size_t wanted = request.limit ? request.limit : SIZE_MAX;
  uint8_t chunk[4096];
  // Room is checked between chunks; within a chunk, Take ignores the characters that come too
  // late.
  while (wanted > 0 && !reader.full()) {
    const int32_t count = dos::Read(request.file, {chunk, std::min(sizeof chunk, wanted)});
    if (count <= 0) return reader.Finish(count < 0);
    wanted -= count;
    for (char character : AsText({chunk, static_cast<size_t>(count)})) {
      if (character == kEndOfFile && request.text_mode) return reader.Finish(false);
      reader.Take(character);
    }
  }
  return reader.Finish(false);
}

}  // namespace ui

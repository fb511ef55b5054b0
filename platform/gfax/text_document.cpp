#include "platform/gfax/text_document.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/text.h"
#include "platform/gfax/font_rom.h"
#include "platform/gfax/records.h"
#include "platform/imaging/pcx.h"
#include "platform/pc/code_page.h"
#include "platform/pc/file.h"

namespace gfax {
namespace {

// Pages are set in fine resolution; lengths are in its pixels. Both pitches fill the same height.
constexpr int kPageHeight = 11 * kFaxFineYDpi;
constexpr int kTextHeight = 2112;
constexpr int kTopMargin = (kPageHeight - kTextHeight) / 2;
constexpr int kBottom = kPageHeight - kTopMargin;
constexpr size_t kTabWidth = 8;

struct Pitch {
  size_t columns;
  int cell_width;
  int lines;  // a page
  int line_height;
  int baseline;
  double em_height;
};
constexpr Pitch kWidePitch = {80, 20, 66, 32, 24, 32};
constexpr Pitch kNarrowPitch = {132, 12, 88, 24, 18, 21};
static_assert(kWidePitch.lines * kWidePitch.line_height == kTextHeight &&
              kNarrowPitch.lines * kNarrowPitch.line_height == kTextHeight);

constexpr char kEndOfText = 0x1A;

class TextDocument : public Document {
 public:
  TextDocument(std::string_view text, TextStyle style)
      : text_(text),
        rest_(text_),
        style_(style),
        pitch_(style.narrow ? kNarrowPitch : kWidePitch) {}

  std::optional<Page> NextPage() override {
    if (!PageFollows()) return std::nullopt;
    Bitmap sheet(kFaxWidth, std::max(kPageHeight, image_ ? image_->height() + 2 * kTopMargin : 0));
    FillSheet(&sheet, sheet.height());
    if (damaged_) return std::nullopt;
    return AtResolution({std::move(sheet), true}, style_.fine);
  }
  bool damaged() const override { return damaged_; }

  // Sets the pages without drawing them: the page count that the line will see.
  int CountPages() {
    int pages = 0;
    for (; PageFollows(); ++pages) FillSheet(nullptr, kPageHeight);
    return pages;
  }

 private:
  // The first page, or one with something on it.
  bool PageFollows() {
    if (started_ && !image_ && Trim(rest_).empty()) return false;
    started_ = true;
    return true;
  }

  void FillSheet(Bitmap* sheet, int height) {
    int y = kTopMargin;
    for (;;) {
      if (image_) {
        if (y + image_->height() > height - kTopMargin) return;
        if (sheet) sheet->Draw(*image_, 0, y);
        y += image_->height();
        image_.reset();
      }
      if (rest_.empty() || Skip("\f") || y + pitch_.line_height > kBottom) return;
      if (TakeInclude()) continue;
      const std::string line = TakeLine();
      if (sheet) DrawLine(*sheet, line, y);
      y += pitch_.line_height;
    }
  }

  bool Skip(std::string_view prefix) {
    if (!rest_.starts_with(prefix)) return false;
    rest_.remove_prefix(prefix.size());
    return true;
  }
  bool SkipLineEnd() { return Skip("\r\n") || Skip("\n") || Skip("\r"); }

  // The path of the include that comes next, if one does.
  std::optional<std::string_view> IncludeAhead() const {
    if (!style_.includes || !rest_.starts_with(kIncludeMark)) return std::nullopt;
    const std::string_view after = rest_.substr(kIncludeMark.size());
    const size_t end = after.find_first_of("@\r\n");
    if (end == after.npos || !after.substr(end).starts_with(kIncludeMark)) return std::nullopt;
    return after.substr(0, end);
  }

  // What is not there, or is no image, is left out: most cover pages are sent without one.
  bool TakeInclude() {
    const std::optional<std::string_view> path = IncludeAhead();
    if (!path) return false;
    rest_.remove_prefix(path->size() + 2 * kIncludeMark.size());
    SkipLineEnd();
    if (!dos::IsFile(*path)) return true;
    const std::optional<std::string> contents = dos::ReadWholeFile(*path);
    if (!contents) damaged_ = true;
    const std::unique_ptr<Document> file = OpenImage(contents.value_or(""));
    if (std::optional<Page> page = file ? file->NextPage() : std::nullopt) {
      image_ = AtResolution(std::move(*page), true).bitmap;
    }
    return true;
  }

  // What is too long for the line goes on in the next, from its last blank where it has one.
  std::string TakeLine() {
    std::string line;
    std::string_view after_blank;
    size_t length_at_blank = 0;
    while (!rest_.empty() && !SkipLineEnd() && !rest_.starts_with('\f') && !IncludeAhead()) {
      const uint8_t c = rest_.front();
      if (c > ' ' && line.size() >= pitch_.columns) {
        if (Trim(line.substr(0, length_at_blank)).empty()) return line;
        rest_ = after_blank;
        return line.substr(0, length_at_blank);
      }
      rest_.remove_prefix(1);
      if (c >= ' ') line += c;
      if (c == '\t') line.append(kTabWidth - line.size() % kTabWidth, ' ');
      if (c == ' ' || c == '\t') {
        after_blank = rest_;
        length_at_blank = line.size();
      }
    }
    return line;
  }

  void DrawLine(Bitmap& sheet, std::string_view line, int y) const {
    OutlineFont& font = BoardFont();
    const EmSize size{pitch_.cell_width / font.Advance('M'), pitch_.em_height};
    int x = (kFaxWidth - pitch_.columns * pitch_.cell_width) / 2;
    for (uint8_t c : line.substr(0, pitch_.columns)) {
      if (c != ' ') {
        const Glyph& glyph = font.Render(pc::Glyph(c), size);
        sheet.Draw(glyph.bitmap, x + glyph.left, y + pitch_.baseline + glyph.top);
      }
      x += pitch_.cell_width;
    }
  }

  std::string text_;
  std::string_view rest_;
  TextStyle style_;
  Pitch pitch_;
  std::optional<Bitmap> image_;  // waits for room on a page
  bool started_ = false;
  bool damaged_ = false;
};

std::unique_ptr<TextDocument> MakeText(std::string_view contents, TextStyle style) {
  // A cover page holds what a user typed, which must not end it or spoil it.
  if (style.includes) return std::make_unique<TextDocument>(contents, style);

  const std::string_view nul("\0", 1);
  const std::string_view text = TrimRight(contents.substr(0, contents.find(kEndOfText)), nul);
  if (text.find(nul) != text.npos) return nullptr;
  return std::make_unique<TextDocument>(text, style);
}

}  // namespace

std::unique_ptr<Document> OpenText(std::string_view contents, TextStyle style) {
  return MakeText(contents, style);
}

int CountTextPages(std::string_view contents, bool narrow) {
  const std::unique_ptr<TextDocument> text = MakeText(contents, {.narrow = narrow});
  return text ? text->CountPages() : 0;
}

}  // namespace gfax

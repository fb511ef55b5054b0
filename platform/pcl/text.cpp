// The interpreter's fonts, characters and control codes.

#include <algorithm>
#include <utility>

#include "platform/pcl/interpreter.h"

namespace pcl {
namespace {

constexpr char kShiftOut = 0x0E;
constexpr char kShiftIn = 0x0F;
constexpr char kEndOfFile = 0x1A;
constexpr int kTabColumns = 8;

constexpr double kUnderlineDrop = 5 * kDot;
constexpr double kUnderlineThickness = 3 * kDot;

// ChangeRequest clamps to these, but ignores a value of zero or less: a pitch of 0.05 becomes 0.1,
// while 0 changes nothing.
constexpr double kLeastHeight = 0.25, kGreatestHeight = 999.75;
constexpr double kLeastPitch = 0.1, kGreatestPitch = 576;

// The bits of the line termination mode.
constexpr int kReturnFeeds = 1;
constexpr int kFeedReturns = 2;

// Pica, compressed and elite.
double PitchOfMode(int mode) { return mode == 2 ? 16.67 : mode == 4 ? 12 : 10; }

}  // namespace

// ---- Choosing a font

bool Interpreter::ObeyFontChoice(const Command& command) {
  if (command.code == Code("&kS")) {
    FontRequest& request = env_.fonts[env_.shifted_out];
    request.pitch = PitchOfMode(command.number());
    request.id.reset();
    FontChanged();
    return true;
  }
  // The secondary font's commands are the primary's with ")" for "(".
  const int shift = command.code > 0xFFFF ? 16 : 8;
  // A command's characters are packed a byte each, the last one lowest. In "(sV" the bracket thus
  // starts at bit 16, in "(X" at bit 8.
  const uint32_t first = command.code >> shift;
  if (first != '(' && first != ')') return false;
  const bool secondary = first == ')';

  // ")" is "(" plus one, so ")sV" loses 1 << 16 and becomes "(sV"; a primary command loses
  // nothing.
  const uint32_t primary_code = command.code - ((first - '(') << shift);
  if (!ChangeRequest(env_.fonts[secondary], primary_code, command)) return false;
  // A change to the font not in use leaves the selected font and the column width valid.
  if (secondary == env_.shifted_out) FontChanged();
  return true;
}

bool Interpreter::ChangeRequest(FontRequest& request, uint32_t code, const Command& command) {
  const int number = command.number();
  switch (code) {
    case Code("(X"):
      if (const auto font = fonts_.downloads().Find(number)) {
        // The traits replace the whole request, so the id must be set after them. If no such font
        // is found, the request stays as it was, yet the command counts as obeyed.
        request = font->traits();
        request.id = number;
      }
      return true;
    case Code("(@"):
      request = {};
      break;
    case Code("(sP"):
      request.proportional = number != 0;
      break;
    case Code("(sH"):
      if (command.value > 0) request.pitch = std::clamp(command.value, kLeastPitch, kGreatestPitch);
      break;
    case Code("(sV"):
      if (command.value > 0) {
        request.height = std::clamp(command.value, kLeastHeight, kGreatestHeight);
      }
      break;
    case Code("(sS"):
      request.style = number;
      break;
    case Code("(sB"):
      request.weight = number;
      break;
    case Code("(sT"):
      request.typeface = number;
      break;
    default:
      // Any other two-character command chooses a symbol set by its letter: "(8U" arrives as "(U"
      // with the number 8 and gives 277. Longer ones, such as "(sW", are refused here; ObeyText
      // takes that one.
      if (code >> 8 != '(') return false;
      request.symbol_set = SymbolSetId(number, static_cast<char>(code));
  }
  // Once a trait has been changed, the request no longer names a downloaded font. "(X" returns
  // before this and so keeps its id.
  request.id.reset();
  return true;
}

void Interpreter::FontChanged() {
  // Both are only emptied here. CurrentFont and ColumnWidth fill them again when next asked, so a
  // run of font commands costs one selection.
  font_.reset();
  env_.column_width.reset();
}

Font& Interpreter::CurrentFont() {
  if (!font_) font_ = fonts_.Select(env_.fonts[env_.shifted_out]);
  return *font_;
}

double Interpreter::ColumnWidth() {
  if (!env_.column_width) env_.column_width = CurrentFont().Pitch();
  return *env_.column_width;
}

// ---- Downloading one

void Interpreter::ControlFonts(int control) {
  Downloads<SoftFont>& downloads = fonts_.downloads();
  if (static_cast<DownloadControl>(control) != DownloadControl::kDeleteCharacter) {
    downloads.Control(static_cast<DownloadControl>(control), env_.font_id);
    font_.reset();
  } else if (const auto font = downloads.Find(env_.font_id)) {
    font->DeleteCharacter(env_.character_code);
  }
}

void Interpreter::DownloadCharacter(ConstBytes download) {
  const auto font = fonts_.downloads().Find(env_.font_id);
  // AddCharacter takes a byte, so a code of 256 would otherwise land on character 0.
  if (!font || env_.character_code < 0 || env_.character_code > UINT8_MAX) return;
  fonts_.downloads().Charge(env_.font_id, font->AddCharacter(env_.character_code, download));
}

// ---- Printing

bool Interpreter::ObeyText(const Command& command) {
  switch (command.code) {
    case Command::kText:
      PrintText(command.data);
      break;
    case Code("&pX"):  // control codes too are characters here
      for (size_t i = 0; i < command.data.size() && progress_.going(); ++i) {
        PrintCharacter(command.data[i]);
      }
      break;
    case Code("&dD"):
    case Code("&d@"):
      env_.underline = command.code == Code("&dD");
      break;
    case Code("&kG"):
      env_.return_feeds = command.number() & kReturnFeeds;
      env_.feed_returns = command.number() & kFeedReturns;
      break;
    case Code("&sC"):
      // The number works in reverse: 0 turns wrapping on, any other turns it off.
      env_.wrap = command.number() == 0;
      break;
    case Code("&tP"):  // text of more than one byte a character
      if (command.number() > 1) progress_.Omit(Error::kUnsupportedFont);
      break;
    case Code("*cD"):
      env_.font_id = command.number();
      break;
    case Code("*cE"):
      env_.character_code = command.number();
      break;
    case Code("*cF"):
      ControlFonts(command.number());
      break;
    // For downloads the brackets do not mean primary and secondary: ")sW" carries a font's header,
    // "(sW" one of its characters.
    case Code(")sW"):
      fonts_.downloads().Put(env_.font_id,
                             std::make_shared<SoftFont>(AsBytes(command.data), progress_));
      font_.reset();
      break;
    case Code("(sW"):
      DownloadCharacter(AsBytes(command.data));
      break;
    default:
      return false;
  }
  return true;
}

void Interpreter::PrintText(std::string_view text) {
  for (const char c : text) {
    if (!progress_.going()) return;
    if (!ObeyControlCode(c)) PrintCharacter(c);
  }
}

bool Interpreter::ObeyControlCode(char code) {
  switch (code) {
    case '\r':
      cursor_.x = env_.margins.left;
      if (env_.return_feeds) LineFeed(env_.line_height);
      return true;
    case '\n':
      if (env_.feed_returns) cursor_.x = env_.margins.left;
      LineFeed(env_.line_height);
      return true;
    case '\f':
      if (env_.feed_returns) cursor_.x = env_.margins.left;
      // A page that was full to its last line has gone already.
      if (page_.marked() || !std::exchange(page_overflowed_, false)) EjectPage();
      if (!in_overlay_) cursor_.y = FirstLine();
      return true;
    case '\t':
      Tab();
      return true;
    case '\b':
      // Goes back by the last advance, but not past the left margin. With the margin at 100 and an
      // advance of 10, 105 goes to 100, while 80, already left of it, stays.
      SetX(std::max(cursor_.x - last_advance_, std::min(cursor_.x, env_.margins.left)));
      return true;
    case kShiftOut:
    case kShiftIn:
      if (env_.shifted_out != (code == kShiftOut)) FontChanged();
      env_.shifted_out = code == kShiftOut;
      return true;
    case kEndOfFile:
      return plain_text_;
    case '\0':
    case '\a':
    case '\v':
      return true;
    default:
      return false;
  }
}

void Interpreter::PrintCharacter(uint8_t code) {
  if (!CurrentFont().IsPrintable(code)) return;
  const std::optional<double> width = CurrentFont().Width(code);
  // A fixed-pitch font, and a character without a width, advance by one column. Backspace relies
  // on the stored value.
  last_advance_ = width && CurrentFont().proportional() ? *width : ColumnWidth();
  // A copy, as an overlay run by the line feed below may print and so overwrite last_advance_.
  const double advance = last_advance_;

  // One unit of overrun is tolerated: with the margin at 1000, a character at 990 that is 11 wide
  // stays, and one 12 wide wraps. At the left margin nothing wraps, since a character wider than
  // the line would gain no room by it.
  if (env_.wrap && cursor_.x + advance > env_.margins.right + 1 && cursor_.x > env_.margins.left) {
    cursor_.x = env_.margins.left;
    LineFeed(env_.line_height);
  }
  // The overlay of a page that the wrap has ejected may have changed the fonts.
  if (CurrentFont().Width(code) && cursor_.x < PageSize(Turn()).x) {
    const Point pixel = PixelAt(cursor_, Turn());
    CurrentFont().Draw(code, {page_, Turn(), Round(pixel.x), Round(pixel.y), env_.brush});
  }
  // Reached even if nothing was drawn, so a missing character leaves a gap.
  cursor_at_home_ = false;
  AdvanceTo(cursor_.x + advance);
}

void Interpreter::Tab() {
  const double interval = kTabColumns * ColumnWidth();
  if (interval <= 0) return;
  // The added unit counts a cursor just short of a stop as being on it. With the margin at 100 and
  // an interval of 240, 130 goes to 340, but 339.5 goes to 580. Left of the margin the count may
  // be negative; the next line makes it 0, the margin itself.
  const double stops = std::floor((cursor_.x - env_.margins.left + 1) / interval) + 1;
  AdvanceTo(env_.margins.left + std::max(stops, 0.0) * interval);
}

// Every move to the right is underlined, not just the characters.
void Interpreter::AdvanceTo(double x) {
  const double from = cursor_.x;
  SetX(x);
  // Measured from where SetX has left the cursor, not from the x asked for.
  if (env_.underline && cursor_.x > from) {
    FillRectangle({from, cursor_.y + kUnderlineDrop}, {cursor_.x - from, kUnderlineThickness},
                  env_.brush);
  }
}

}  // namespace pcl

/*
 * Collects bytes in pending_ and decodes them from the front, one key, mouse state or dropped
 * sequence at a time. Decode() chooses by the first byte between a plain character, UTF-8 and an
 * escape sequence, and a result of 0 leaves the rest for the next Feed(). Results gather in
 * decoded_ until Feed() or Flush() hands them over. A lone Esc is settled only by Flush(), so the
 * caller has to call it when nothing more has followed for a while. The mouse state carries over
 * from one report to the next.
 */
#include "platform/pc/key_decoder.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/text.h"
#include "platform/pc/code_page.h"
#include "platform/pc/video.h"

namespace terminal {
namespace {

using namespace kbd;

constexpr char kRubout = 0x7F;  // what the Backspace key sends
// Beyond this length, a sequence still without its final character is dropped, or it would hold
// back all later keys.
constexpr size_t kLongestSequence = 32;
constexpr size_t kOldMouseReportSize = 6;

// A sequence's second parameter is 1 + these.
constexpr int kShiftHeld = 1, kAltHeld = 2, kCtrlHeld = 4;

// The first parameter of a mouse report.
constexpr int kButtonMask = 0x03, kLeftButton = 0, kRightButton = 2;
constexpr int kMotion = 0x20, kWheelOrExtra = 0xC0;

struct NamedKey {
  int name;
  Key key;
};

// By the final letter, as in ESC [ A and ESC O P.
constexpr NamedKey kLetterKeys[] = {
    {'A', kUp},         {'B', kDown},       {'C', kRight},     {'D', kLeft},    {'H', kHome},
    {'F', kEnd},        {'Z', kShiftTab},   {'M', kEnter},     {'P', kF1},      {'Q', Function(2)},
    {'R', Function(3)}, {'S', Function(4)}, {'c', kCtrlRight}, {'d', kCtrlLeft}};

// By the number, as in ESC [ 5 ~.
constexpr NamedKey kNumberKeys[] = {
    {1, kHome},        {2, kInsert},      {3, kDelete},      {4, kEnd},         {5, kPageUp},
    {6, kPageDown},    {7, kHome},        {8, kEnd},         {11, kF1},         {12, Function(2)},
    {13, Function(3)}, {14, Function(4)}, {15, Function(5)}, {17, Function(6)}, {18, Function(7)},
    {19, Function(8)}, {20, Function(9)}, {21, kF10}};

// Here the name is itself a key, the one without Ctrl.
constexpr NamedKey kCtrlKeys[] = {{kLeft, kCtrlLeft},     {kRight, kCtrlRight},
                                  {kHome, kCtrlHome},     {kEnd, kCtrlEnd},
                                  {kPageUp, kCtrlPageUp}, {kPageDown, kCtrlPageDown}};

Key Find(std::span<const NamedKey> table, int name) {
  const auto found = std::ranges::find(table, name, &NamedKey::name);
  return found == table.end() ? 0 : found->key;
}

// On a function key Alt wins over Ctrl, and Ctrl over Shift: Shift-F3 is kShiftF1 + 2. Other keys
// heed only Ctrl, and stay as they are where the table has no Ctrl form.
Key Modified(Key key, int held) {
  if (key >= kF1 && key <= kF10) {
    const Key f1 = held & kAltHeld     ? kAltF1
                   : held & kCtrlHeld  ? kCtrlF1
                   : held & kShiftHeld ? kShiftF1
                                       : kF1;
    return f1 + (key - kF1);
  }
  const Key with_ctrl = held & kCtrlHeld ? Find(kCtrlKeys, key) : 0;
  return with_ctrl ? with_ctrl : key;
}

// 1 when it is left out.
int Parameter(std::string_view parameters, size_t index) {
  const auto fields = Fields(parameters, ';');
  return index < fields.size() ? std::max(ParseDecimal(fields[index]), 0) : 1;
}

// ESC [ 1 ; 5 C has the final letter C, kRight, and 5 - 1 = 4, Ctrl held, so it gives kCtrlRight.
// A final ^ means Ctrl by itself. An unknown sequence gives 0, which Emit() drops.
Key SequenceKey(std::string_view parameters, char final) {
  const bool numbered = final == '~' || final == '^';
  const Key key = numbered ? Find(kNumberKeys, Parameter(parameters, 0)) : Find(kLetterKeys, final);
  return Modified(key, final == '^' ? kCtrlHeld : std::max(Parameter(parameters, 1) - 1, 0));
}

}  // namespace

std::vector<Input> KeyDecoder::Feed(std::string_view bytes) {
  pending_ += bytes;
  while (const size_t used = pending_.empty() ? 0 : Decode(pending_)) pending_.erase(0, used);
  return std::exchange(decoded_, {});
}

// Two waiting bytes that start with Esc are Esc and [ or O, since any other second byte is decided
// in Feed(). They become one Alt key if DecodeEscAndKey() joins them, otherwise Esc and then the
// character. Anything longer, or a cut UTF-8 character, is dropped.
std::vector<Input> KeyDecoder::Flush() {
  if (pending_ == "\033") {
    Emit(kEsc);
  } else if (pending_.size() == 2 && pending_[0] == kEsc && DecodeEscAndKey(pending_) == 1) {
    Emit(pending_[1]);
  }
  pending_.clear();
  return std::exchange(decoded_, {});
}

size_t KeyDecoder::Decode(std::string_view bytes) {
  if (bytes[0] == kEsc) return DecodeEscape(bytes);
  if (bytes[0] & 0x80) return DecodeUtf8(bytes);
  // Rubout has to be translated, because as a key the number 127 is kCtrlBackspace.
  Emit(bytes[0] == kRubout ? kBackspace : bytes[0]);
  return 1;
}

size_t KeyDecoder::DecodeUtf8(std::string_view bytes) {
  // The leading one bits of the first byte give the length: 0xC3 has two. A stray continuation
  // byte has one and is skipped alone. For C3 A9 the glyph is 3 << 6 | 0x29, which is 0xE9.
  const size_t length = std::countl_one<uint8_t>(bytes[0]);
  if (length < 2 || length > 4) return 1;
  char32_t glyph = bytes[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return 0;
    // The character is broken off: only the bytes before this one are dropped, and this one starts
    // the next key.
    if ((bytes[i] & 0xC0) != 0x80) return i;
    glyph = glyph << 6 | (bytes[i] & 0x3F);
  }
  Emit(pc::HighCharacter(glyph).value_or(0));
  return length;
}

size_t KeyDecoder::DecodeEscape(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  return bytes[1] == '[' || bytes[1] == 'O' ? DecodeSequence(bytes) : DecodeEscAndKey(bytes);
}

size_t KeyDecoder::DecodeEscAndKey(std::string_view bytes) {
  // Terminals have no Ctrl-Backspace of their own; Alt-Backspace deletes a word on most.
  const Key key = bytes[1] == kRubout ? kCtrlBackspace : Alt(ToUpper(bytes[1]));
  // When the two are not joined, only the Esc is used up, and the next round decodes the second
  // byte by itself.
  const bool joined = alt_keys_ && key != 0;
  Emit(joined ? key : kEsc);
  return joined ? 2 : 1;
}

size_t KeyDecoder::DecodeSequence(std::string_view bytes) {
  // Must come before the general case, which would take the second [ for the final letter.
  if (bytes.starts_with("\033[[")) {  // F1 to F5 on the Linux console
    if (bytes.size() < 4) return 0;
    if (bytes[3] >= 'A' && bytes[3] <= 'E') Emit(kF1 + (bytes[3] - 'A'));
    return 4;
  }
  const size_t end = bytes.find_first_not_of("0123456789:;<=>?", 2);
  if (end == bytes.npos) return bytes.size() > kLongestSequence ? bytes.size() : 0;
  // A control character is never part of a sequence. Right after ESC [ it shows that those were
  // typed keys; later on, the unfinished sequence is dropped and the control character is decoded
  // next. The cast keeps bytes from 0x80 up from counting as negative.
  if (static_cast<uint8_t>(bytes[end]) < ' ') return end == 2 ? DecodeEscAndKey(bytes) : end;

  const std::string_view parameters = bytes.substr(2, end - 2);
  if (parameters.starts_with('<')) {
    DecodeMouse(parameters.substr(1), bytes[end] == 'M');
  } else if (bytes.starts_with("\033[M")) {  // an old terminal's mouse report is not keys
    // Three bytes follow the M, which makes 6. ESC O M does not come here and gives kEnter.
    return bytes.size() < kOldMouseReportSize ? 0 : kOldMouseReportSize;
  } else {
    Emit(SequenceKey(parameters, bytes[end]));
  }
  return end + 1;
}

void KeyDecoder::DecodeMouse(std::string_view parameters, bool pressed) {
  const int what = Parameter(parameters, 0);
  // Leaves before the position is touched, so a wheel report changes nothing.
  if (what & kWheelOrExtra) return;
  // Reports count from 1, the PC's cells from 0: column 1 becomes 0. Places outside the screen
  // move to its edge.
  mouse_.col = std::clamp(Parameter(parameters, 1) - 1, 0, video::kColumns - 1);
  mouse_.row = std::clamp(Parameter(parameters, 2) - 1, 0, video::Rows() - 1);
  // A motion report moves the pointer only; the buttons keep the state of their last press or
  // release.
  if (!(what & kMotion)) {
    if ((what & kButtonMask) == kLeftButton) mouse_.left = pressed;
    if ((what & kButtonMask) == kRightButton) mouse_.right = pressed;
  }
  decoded_.push_back(mouse_);
}

void KeyDecoder::Emit(Key key) {
  if (key != 0) decoded_.push_back(key);
}

}  // namespace terminal

// Turns what a terminal sends (UTF-8, escape sequences, mouse reports) into the PC's keys and
// mouse states. It knows the sequences of the xterm, VT220, rxvt and Linux console families.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"

namespace terminal {

using Input = std::variant<kbd::Key, mouse::State>;

class KeyDecoder {
 public:
  void UseAltKeys() { alt_keys_ = true; }

  // What these bytes complete. Sequences that mean nothing on a PC are dropped whole.
  std::vector<Input> Feed(std::string_view bytes);

  // Whether bytes are held back because a sequence may go on, as after any Esc.
  bool undecided() const { return !pending_.empty(); }
  // Nothing followed: takes those bytes as they are.
  std::vector<Input> Flush();

 private:
  // Each decodes the start of `bytes` and returns how many it used, 0 when it needs more.
  size_t Decode(std::string_view bytes);
  size_t DecodeUtf8(std::string_view bytes);
  size_t DecodeEscape(std::string_view bytes);
  size_t DecodeSequence(std::string_view bytes);
  size_t DecodeEscAndKey(std::string_view bytes);

  void DecodeMouse(std::string_view parameters, bool pressed);
  void Emit(kbd::Key key);

  std::string pending_;
  std::vector<Input> decoded_;
  mouse::State mouse_;
  bool alt_keys_ = false;
};

}  // namespace terminal

/*
 * Embeds the font file that BOARD_FONT names in the program's read-only data, and parses it once,
 * on the first BoardFont() call.
 */
#include "platform/gfax/font_rom.h"

asm(".pushsection .rodata\n"
    "gfax_font_begin: .incbin \"" BOARD_FONT
    "\"\n"
    "gfax_font_end:\n"
    ".popsection");
extern "C" [[gnu::visibility("hidden")]] const char gfax_font_begin[], gfax_font_end[];

namespace gfax {

OutlineFont& BoardFont() {
  static const std::unique_ptr<OutlineFont> font =
      OutlineFont::FromBytes(std::string(gfax_font_begin, gfax_font_end));
  return *font;
}

}  // namespace gfax

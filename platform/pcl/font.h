// What text is printed in, and how a job asks for it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/imaging/outline_font.h"
#include "platform/pcl/page.h"
#include "platform/pcl/symbol_sets.h"

namespace pcl {

struct FontRequest {
  int symbol_set = kRoman8;
  bool proportional = false;
  double pitch = 10;   // characters to the inch
  double height = 12;  // points
  int style = 0;
  int weight = 0;
  int typeface = 3;       // Courier
  std::optional<int> id;  // of a downloaded font, when it was chosen by that
};

// A typeface number without the vendor, which its top bits hold.
constexpr int BaseTypeface(int typeface) { return typeface & 0x0FFF; }

// Where and how a character is printed.
struct Pen {
  Page& page;
  int turn;
  int x, y;  // in pixels, on the baseline
  const Brush& brush;

  void Stamp(const Glyph& glyph, int shift = 0) const {
    page.Stamp(turn, glyph.bitmap, x + shift + glyph.left, y + glyph.top, brush);
  }
};

class Font {
 public:
  virtual ~Font() = default;

  virtual bool proportional() const = 0;
  // The width of a column; in a proportional font, that of a space.
  virtual double Pitch() = 0;
  // False for a byte that prints nothing and leaves the cursor alone.
  virtual bool IsPrintable(uint8_t code) const = 0;
  // Nothing when the font has no such character: it is printed as a space.
  virtual std::optional<double> Width(uint8_t code) = 0;
  virtual void Draw(uint8_t code, const Pen& pen) = 0;
};

}  // namespace pcl

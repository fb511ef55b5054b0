// The printer's own scalable fonts, for which the installed faces stand in.
#pragma once

#include <array>
#include <string>

#include "platform/pcl/font.h"
#include "platform/pcl/typefaces.h"
#include "platform/pcl/width_table.h"

namespace pcl {

// Which of the installed families stands in for the printer's face.
Family FamilyOf(const FontRequest& request);

class ResidentFont : public Font {
 public:
  ResidentFont(const FontRequest& request, Typefaces& typefaces, const WidthTable& widths,
               Progress& progress);

  bool proportional() const override { return proportional_; }
  double Pitch() override;
  bool IsPrintable(uint8_t code) const override { return characters_[code] != 0; }
  std::optional<double> Width(uint8_t code) override;
  void Draw(uint8_t code, const Pen& pen) override;

 private:
  // How one byte is printed. The widths are in ems.
  struct Shape {
    std::u32string characters;
    double natural_width = 0;  // of those in our face
    double width = 0;          // in the printer's
  };
  const Shape& ShapeOf(uint8_t code);

  Progress& progress_;
  bool proportional_;
  Point em_;
  CharacterMap characters_;
  OutlineFont* face_;
  const WidthTable::Widths* widths_ = nullptr;
  std::array<std::optional<Shape>, 256> shapes_;
};

}  // namespace pcl

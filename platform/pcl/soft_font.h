// A font that the job has downloaded. Only a bitmap font can be drawn; any other is accepted, and
// spoils the conversion only if something is printed in it.
#pragma once

#include <map>
#include <string>

#include "platform/pcl/font.h"

namespace pcl {

class SoftFont : public Font {
 public:
  SoftFont(ConstBytes header, Progress& progress);

  const FontRequest& traits() const { return traits_; }
  // Takes a character, or the continuation of one. Returns the memory that this will need.
  size_t AddCharacter(uint8_t code, ConstBytes download);
  void DeleteCharacter(uint8_t code) { characters_.erase(code); }

  bool proportional() const override { return traits_.proportional; }
  double Pitch() override { return kInch / traits_.pitch; }
  bool IsPrintable(uint8_t code) const override;
  std::optional<double> Width(uint8_t code) override;
  void Draw(uint8_t code, const Pen& pen) override;

 private:
  struct Character {
    std::string download;
    Glyph glyph;  // made from it at
    Point scale;  // this scale of the page
  };
  Glyph MakeGlyph(ConstBytes download, Point scale);

  Progress& progress_;
  FontRequest traits_;
  bool drawable_;
  uint8_t type_;
  Point dot_{kDot, kDot};
  std::map<uint8_t, Character> characters_;
};

}  // namespace pcl

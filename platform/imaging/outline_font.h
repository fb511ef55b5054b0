// A scalable typeface, and its characters as bitmaps of any size. FreeType does the drawing.
#pragma once

#include <compare>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/imaging/bitmap.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Pixels to the em, along the line and across it: a fax's pixels are not square.
struct EmSize {
  double x, y;
  auto operator<=>(const EmSize&) const = default;
};

constexpr EmSize EmOfPoints(double points, int x_dpi, int y_dpi) {
  return {points * x_dpi / 72, points * y_dpi / 72};
}

struct Glyph {
  Bitmap bitmap;
  int left = 0, top = 0;  // its top left corner from the pen on the baseline; y runs downwards
};

class OutlineFont {
 public:
  // From the contents of a TrueType file; null when they are not one.
  static std::unique_ptr<OutlineFont> FromBytes(std::string contents);
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;
  ~OutlineFont();

  bool Has(char32_t character) const;
  // How far the character moves the pen, in ems.
  double Advance(char32_t character) const;

  // Valid until the next call. A character that the face lacks is drawn as an empty box.
  const Glyph& Render(char32_t character, EmSize size);
  // How often Render has had to draw a character afresh, which is what takes time.
  int64_t cache_misses() const { return cache_misses_; }

 private:
  explicit OutlineFont(std::string contents) : contents_(std::move(contents)) {}
  Glyph Rasterise(char32_t character, EmSize size);

  std::string contents_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  EmSize face_size_{};
  std::map<std::pair<char32_t, EmSize>, Glyph> cache_;
  size_t cached_bytes_ = 0;
  int64_t cache_misses_ = 0;
};

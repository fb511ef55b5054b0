/*
 * Loads a scalable face through FreeType and turns its characters into one-bit glyphs. Render
 * looks in a cache keyed by character and size, and calls Rasterise for what is not there. The
 * face keeps the last size set on it, which `face_size_` records so that it is set again only on a
 * change.
 */
#include "platform/imaging/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kCacheLimit = 512 * 1024;
constexpr size_t kCacheEntryCost = 128;
constexpr double kLargestEm = 3000;
constexpr int kPointsPerInch = 72;  // at this resolution FreeType's points are pixels

// FreeType counts in 64ths: 12.5 pixels become 800.
FT_F26Dot6 ToFixed(double pixels) { return std::lround(std::clamp(pixels, 1.0, kLargestEm) * 64); }

}  // namespace

std::unique_ptr<OutlineFont> OutlineFont::FromBytes(std::string contents) {
  std::unique_ptr<OutlineFont> font(new OutlineFont(std::move(contents)));
  // FreeType reads the face from this memory without copying it, so the string must live as long
  // as the face.
  const ConstBytes bytes = AsBytes(font->contents_);
  if (FT_Init_FreeType(&font->library_) != 0 ||
      FT_New_Memory_Face(font->library_, bytes.data(), bytes.size(), 0, &font->face_) != 0 ||
      !FT_IS_SCALABLE(font->face_)) {
    return nullptr;
  }
  return font;
}

// This also frees the face, while `contents_` still exists.
OutlineFont::~OutlineFont() { FT_Done_FreeType(library_); }

bool OutlineFont::Has(char32_t character) const { return FT_Get_Char_Index(face_, character) != 0; }

double OutlineFont::Advance(char32_t character) const {
  FT_Fixed advance = 0;
  // Unscaled advances are in font units: 1024 in a face of 2048 to the em is 0.5.
  FT_Get_Advance(face_, FT_Get_Char_Index(face_, character), FT_LOAD_NO_SCALE, &advance);
  return static_cast<double>(advance) / face_->units_per_EM;
}

const Glyph& OutlineFont::Render(char32_t character, EmSize size) {
  const std::pair key{character, size};
  if (const auto cached = cache_.find(key); cached != cache_.end()) return cached->second;

  // Emptied before the new glyph goes in, so the reference returned below stays good; those from
  // earlier calls do not.
  if (cached_bytes_ > kCacheLimit) {
    cache_.clear();
    cached_bytes_ = 0;
  }
  ++cache_misses_;
  const Glyph& glyph = cache_[key] = Rasterise(character, size);
  cached_bytes_ += glyph.bitmap.bytes().size() + kCacheEntryCost;
  return glyph;
}

Glyph OutlineFont::Rasterise(char32_t character, EmSize size) {
  if (size != face_size_) {
    if (FT_Set_Char_Size(face_, ToFixed(size.x), ToFixed(size.y), kPointsPerInch, kPointsPerInch)) {
      return {};
    }
    face_size_ = size;
  }
  if (FT_Load_Char(face_, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP)) {
    return {};
  }

  const FT_Bitmap& drawn = face_->glyph->bitmap;
  Glyph glyph{Bitmap(drawn.width, drawn.rows), face_->glyph->bitmap_left,
              -face_->glyph->bitmap_top};
  for (int y = 0; y < glyph.bitmap.height(); ++y) {
    // FreeType may pad its rows, so they are copied one by one, `pitch` bytes apart.
    std::copy_n(drawn.buffer + y * drawn.pitch, glyph.bitmap.row_bytes(),
                glyph.bitmap.Row(y).begin());
  }
  return glyph;
}

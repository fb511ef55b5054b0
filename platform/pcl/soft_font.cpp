/*
 * Keeps a downloaded font and draws its characters. The constructor reads the font's traits and
 * decides whether its format can be drawn. AddCharacter merely stores bytes, since a character may
 * come in several blocks; Draw has MakeGlyph decode and scale them, and keeps the glyph until the
 * scale changes or more data arrives. A font that cannot be drawn stores no characters but still
 * reports a width.
 */
#include "platform/pcl/soft_font.h"

#include <algorithm>

#include "platform/pcl/row_scaler.h"

namespace pcl {
namespace {

using sbe16 = StoredInt<int16_t, true>;

// Loaded straight from the downloaded bytes, so the order and size of the fields are the format
// itself, unused ones included.
struct FontHeader {
  be16 size;
  uint8_t format, type, style_high;
  uint8_t unused1[8];
  uint8_t spacing;
  be16 symbol_set;
  be16 pitch, height;  // in quarter dots
  uint8_t unused2[3];
  uint8_t style_low;
  int8_t weight;
  uint8_t typeface_low, typeface_high;
  uint8_t unused3[13];
  uint8_t pitch_fraction, height_fraction;  // in 256ths of those
  uint8_t unused4[22];
  be16 x_dpi, y_dpi;  // only in kBitmapWithResolution
};
static_assert(sizeof(FontHeader) == 68 && offsetof(FontHeader, pitch_fraction) == 40);
constexpr uint8_t kBitmapAt300Dpi = 0;
constexpr uint8_t kBitmapWithResolution = 20;
constexpr int kLowestDpi = 150;

// A font's type says which bytes are characters.
constexpr uint8_t kSevenBitType = 0;
constexpr uint8_t kEightBitType = 1;

struct CharacterHeader {
  uint8_t format, continuation, size, encoding, orientation, reserved;
  sbe16 left, top;  // from the pen, on the upright sheet; `top` counts upwards
  be16 width, height;
  sbe16 advance;  // in quarter dots
};
static_assert(sizeof(CharacterHeader) == 16);
constexpr size_t kBlockPrefix = offsetof(CharacterHeader, size);
constexpr uint8_t kBitmapCharacter = 4;
constexpr uint8_t kCompressed = 2;
constexpr size_t kCharacterCost = 160;

// Each row is the number of its repeats, then the lengths of its runs, white first.
void DecodeRuns(ConstBytes data, Bitmap& dots) {
  size_t at = 0;
  for (int y = 0; y < dots.height() && at < data.size();) {
    const int rows = 1 + data[at++];
    bool ink = false;
    // A length of 0 only changes the colour, which allows runs above 255: 255, 0, 45 leaves 300
    // white dots. The row ends once the lengths reach the width.
    for (int x = 0; x < dots.width() && at < data.size(); x += data[at++], ink = !ink) {
      if (ink) dots.Fill({x, y, x + data[at], y + rows});
    }
    y += rows;
  }
}

void DecodeRows(ConstBytes data, Bitmap& dots) {
  const size_t size = dots.row_bytes();
  // A last row that is cut short is dropped. Bits past the width are cleared, since they are
  // padding and must not count as ink.
  for (int y = 0; y < dots.height() && (y + 1) * size <= data.size(); ++y) {
    std::ranges::copy(data.subspan(y * size, size), dots.Row(y).begin());
    FillPixels(dots.Row(y), dots.width(), size * 8, false);
  }
}

}  // namespace

SoftFont::SoftFont(ConstBytes download, Progress& progress) : progress_(progress) {
  // The header states its own length, so it is loaded once for that and again from no more than
  // that many bytes.
  const size_t size = Load<FontHeader>(download).size;
  const auto header = Load<FontHeader>(download.first(std::min(size, download.size())));
  type_ = header.type;
  drawable_ = header.format == kBitmapAt300Dpi;
  // The lower resolution decides: 300 by 100 is refused. This also keeps a resolution of 0 out of
  // the divisions below.
  if (header.format == kBitmapWithResolution &&
      std::min(header.x_dpi, header.y_dpi) >= kLowestDpi) {
    drawable_ = true;
    dot_ = {kInch / header.x_dpi, kInch / header.y_dpi};
  }

  // A pitch of 120 with a fraction of 128 is 120.5 quarter dots, or 30.125 dots; at 300 dpi that
  // makes about 9.96 characters to the inch.
  const auto dots = [](int quarters, int fraction) { return (quarters + fraction / 256.0) / 4; };
  traits_.symbol_set = header.symbol_set;
  traits_.proportional = header.spacing != 0;
  traits_.pitch = kInch / std::max(1.0, dots(header.pitch, header.pitch_fraction) * dot_.x);
  traits_.height = dots(header.height, header.height_fraction) * dot_.y / kPoint;
  traits_.style = MakeWord(header.style_high, header.style_low);
  traits_.weight = header.weight;
  traits_.typeface = MakeWord(header.typeface_high, header.typeface_low);
}

// Returns what the character costs in memory, or 0 if nothing was stored. A first block replaces
// any earlier character of the same code.
size_t SoftFont::AddCharacter(uint8_t code, ConstBytes download) {
  if (!drawable_ || download.size() < kBlockPrefix) return 0;
  const auto header = Load<CharacterHeader>(download);
  if (header.continuation) {
    const auto begun = characters_.find(code);
    if (begun == characters_.end()) return 0;
    begun->second.download += AsText(download.subspan(kBlockPrefix));
    // The glyph was made from incomplete data, if at all; clearing the scale makes Draw build it
    // again.
    begun->second.scale = {};
    return download.size();
  }
  characters_[code] = {std::string(AsText(download)), {}, {}};
  // Widening to size_t comes before the multiplication, because two 16-bit sizes can overflow an
  // int.
  return kCharacterCost + download.size() + size_t{header.width} * header.height / 8;
}

bool SoftFont::IsPrintable(uint8_t code) const {
  if (characters_.contains(code) || code == ' ') return true;
  if (type_ == kSevenBitType) return code > ' ' && code < 0x80;
  // In an eight-bit font both control ranges are excluded: 0x85 masks to 0x05 and fails, 0xA5
  // masks to 0x25 and passes.
  return type_ != kEightBitType || (code & 0x7F) >= ' ';
}

std::optional<double> SoftFont::Width(uint8_t code) {
  // With no characters stored, the pitch keeps the text's spacing.
  if (!drawable_) return Pitch();
  const auto found = characters_.find(code);
  if (found == characters_.end()) return std::nullopt;
  return Load<CharacterHeader>(AsBytes(found->second.download)).advance * dot_.x / 4;
}

void SoftFont::Draw(uint8_t code, const Pen& pen) {
  if (!drawable_) return progress_.Omit(Error::kUnsupportedFont);
  // The code must have been stored, or at() throws. IsPrintable does not promise that; a value
  // from Width does.
  Character& character = characters_.at(code);
  const Point scale = pen.page.Scale(pen.turn);
  if (character.scale != scale) {
    character.glyph = MakeGlyph(AsBytes(character.download), scale);
    character.scale = scale;
  }
  pen.Stamp(character.glyph);
}

Glyph SoftFont::MakeGlyph(ConstBytes download, Point scale) {
  const auto header = Load<CharacterHeader>(download);
  if (header.format != kBitmapCharacter) {
    progress_.Omit(Error::kUnsupportedFont);
    return {};
  }
  Bitmap dots(header.width, header.height);
  // The size field counts from its own position, so 14 puts the data at byte 16, right after this
  // header.
  const ConstBytes data = download.subspan(std::min(kBlockPrefix + header.size, download.size()));
  (header.encoding == kCompressed ? DecodeRuns : DecodeRows)(data, dots);
  progress_.Work(dots.height() + dots.bytes().size() / 4);

  // A character made for landscape printing is stored lying on its side.
  const Point corner(header.left, -header.top), size(header.width, header.height);
  // Turning moves another corner to the top left, so the box is taken from both opposite corners.
  const PixelRect box = RectBetween(FromUpright(corner, header.orientation, {}),
                                    FromUpright(corner + size, header.orientation, {}));
  dots = dots.Turned(-header.orientation);

  // A pixel to spare on each side, for the thin lines at the edges.
  const Point dot = dot_ * scale, origin = Point(box.left, box.top) * dot;
  const Point extent = Point(dots.width(), dots.height()) * dot;
  Glyph glyph{Bitmap(Round(extent.x) + 3, Round(extent.y) + 3), Round(origin.x) - 1,
              Round(origin.y) - 1};
  // The fraction of the position is kept, so dots round as they would on the page: an origin of
  // 2.3 gives a left of 1 and starts the dots at 1.3.
  RowScaler scaler(origin - Point(glyph.left, glyph.top), dot, glyph.bitmap.width(),
                   [&](const Bitmap& row, int top, int bottom) {
                     for (int y = top; y < bottom; ++y) glyph.bitmap.Draw(row, 0, y);
                   });
  for (int y = 0; y < dots.height(); ++y) scaler.AddRow(dots.Row(y));
  scaler.Finish();
  return glyph;
}

}  // namespace pcl

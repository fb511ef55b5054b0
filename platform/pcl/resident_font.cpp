#include "platform/pcl/resident_font.h"

#include <algorithm>

namespace pcl {
namespace {

// A style is a posture, plus 4 times a width.
constexpr int kPostureMask = 0x03;
constexpr int kWidthMask = 0x1C;
constexpr int kItalic = 1;
constexpr int kCondensed = 4;
constexpr double kCondensedWidth = 0.82;

constexpr int kLinePrinter = 0;
constexpr int kLetterGothic = 6;
// Helvetica, Letter Gothic, Futura, Optima, Avant Garde, Univers, Antique Olive, Arial, Albertus.
constexpr int kSansTypefaces[] = {4, 6, 14, 17, 31, 52, 72, 218, 266};

// The width of a column, in ems.
constexpr double kCourierColumn = 0.6;
constexpr double kNarrowColumn = 0.5;

constexpr int kCostOfRendering = 80;

// A column is no whole number of pixels, so the pieces of a box join only if they overlap.
constexpr double kBoxOverlap = 3;  // pixels to the em
bool IsBoxDrawing(char32_t character) { return character >= U'─' && character <= U'▓'; }

// The pitch alone sizes a font of fixed spacing.
Point FixedEm(const FontRequest& request) {
  const int typeface = BaseTypeface(request.typeface);
  const bool narrow = typeface == kLinePrinter || typeface == kLetterGothic;
  const double column = kInch / request.pitch;
  return {column / kCourierColumn, column / (narrow ? kNarrowColumn : kCourierColumn)};
}

}  // namespace

Family FamilyOf(const FontRequest& request) {
  if (!request.proportional) return Family::kMono;
  return std::ranges::count(kSansTypefaces, BaseTypeface(request.typeface)) ? Family::kSans
                                                                            : Family::kSerif;
}

ResidentFont::ResidentFont(const FontRequest& request, Typefaces& typefaces,
                           const WidthTable& widths, Progress& progress)
    : progress_(progress),
      proportional_(request.proportional),
      characters_(MapOfSymbolSet(request.symbol_set)) {
  const bool bold = request.weight > 0, italic = request.style & kPostureMask;
  const bool condensed = (request.style & kWidthMask) == kCondensed;
  face_ = typefaces.Find(FamilyOf(request), bold, italic);
  if (!proportional_) {
    em_ = FixedEm(request);
    return;
  }
  const int style = (italic ? kItalic : 0) | (condensed ? kCondensed : 0);
  widths_ = widths.Find(request.typeface, style, bold);
  em_ = {request.height * kPoint, request.height * kPoint};
  if (condensed && !widths_) em_.x *= kCondensedWidth;
}

double ResidentFont::Pitch() {
  return em_.x * (proportional_ ? ShapeOf(' ').width : kCourierColumn);
}

std::optional<double> ResidentFont::Width(uint8_t code) {
  if (characters_[code] == ' ') return std::nullopt;
  return em_.x * ShapeOf(code).width;
}

const ResidentFont::Shape& ResidentFont::ShapeOf(uint8_t code) {
  if (shapes_[code]) return *shapes_[code];
  Shape& shape = shapes_[code].emplace(Shape{});
  if (!face_) return shape;

  const char32_t character = characters_[code];
  if (!face_->Has(character)) shape.characters = StandIn(character);
  if (shape.characters.empty()) shape.characters = character;
  for (char32_t c : shape.characters) shape.natural_width += face_->Advance(c);

  shape.width = proportional_ ? shape.natural_width : kCourierColumn;
  if (widths_ && widths_->contains(character)) shape.width = widths_->at(character);
  return shape;
}

// A shape that is too wide for the printer's width is squeezed; a narrower one is centred.
void ResidentFont::Draw(uint8_t code, const Pen& pen) {
  if (!face_) return progress_.Fail(Error::kNoTypeface);
  constexpr double kTolerance = 1.04;
  const Shape& shape = ShapeOf(code);
  const Point em = em_ * pen.page.Scale(pen.turn);
  const bool squeezed = shape.natural_width > shape.width * kTolerance;
  EmSize size{squeezed ? em.x * shape.width / shape.natural_width : em.x, em.y};
  if (IsBoxDrawing(characters_[code])) size.x += kBoxOverlap;

  const int64_t misses = face_->cache_misses();
  double shift = (shape.width * em.x - shape.natural_width * size.x) / 2;
  for (char32_t character : shape.characters) {
    pen.Stamp(face_->Render(character, size), Round(shift));
    if (shape.characters.size() > 1) shift += face_->Advance(character) * size.x;
  }
  progress_.Work((face_->cache_misses() - misses) * kCostOfRendering);
}

}  // namespace pcl

// The plotter's labels, in the nearest of the installed faces.

#include <algorithm>
#include <cmath>

#include "platform/pcl/plotter.h"
#include "platform/pcl/resident_font.h"

namespace pcl {
namespace {

// Turns the text of a label into characters on the page. ObeyLabel stores what the instructions
// set: the font through DefineFont, the size, the direction and the origin. Label then finds the
// face, works out size, direction and the shift from the pen as they are on the paper, and steps
// through the text drawing one character after another. It starts at pen_ and measures its lines
// from carriage_return_, so both must be right before it runs. A label that begins at the pen
// moves pen_ to its end, where the next one carries on.
constexpr double kCentimetre = kInch / 2.54;
constexpr double kCapHeight = 0.66;       // of the em
constexpr double kLineSpacing = 4.0 / 3;  // of the em
// A character of a given width stands in a cell half as wide again.
constexpr double kCellOfWidth = 1.5;
constexpr double kEmOfWidth = 2;
constexpr double kColumnOfEm = 0.6;               // in a face of fixed spacing
constexpr Point kDefaultRelativeSize{0.75, 1.5};  // percent of P2 - P1

// The values are the kind numbers that SD carries, so the order here must stay.
enum FontKind { kSymbolSet = 1, kSpacing, kPitch, kHeight, kPosture, kWeight, kTypeface };

constexpr char kBackspace = '\b', kLineFeed = '\n', kCarriageReturn = '\r';

double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point Times(Point v, double k) { return {v.x * k, v.y * k}; }

}  // namespace

bool Plotter::ObeyLabel(const Instruction& instruction) {
  const std::vector<double>& n = instruction.numbers;
  switch (instruction.mnemonic) {
    case Mnemonic("LB"):
      Label(instruction.text);
      break;
    case Mnemonic("SD"):
      DefineFont(n);
      break;
    case Mnemonic("SI"):
      // At most one of the two sizes is set, as SI and SR each clear the other. SI without two
      // positive numbers clears both, and Label then takes the size from the font's pitch or
      // height.
      character_size_.reset();
      if (n.size() >= 2 && n[0] > 0 && n[1] > 0) character_size_ = Point{n[0], n[1]};
      relative_size_.reset();
      break;
    case Mnemonic("SR"):
      relative_size_ = n.size() >= 2 ? Point{n[0], n[1]} : kDefaultRelativeSize;
      character_size_.reset();
      break;
    case Mnemonic("DI"):
    case Mnemonic("DR"):
      relative_direction_ = instruction.mnemonic == Mnemonic("DR");
      // A zero vector has no direction, so it counts as missing and (1, 0) takes its place.
      direction_ = n.size() >= 2 && (n[0] != 0 || n[1] != 0) ? Point{n[0], n[1]} : Point{1, 0};
      break;
    case Mnemonic("LO"):
      if (!n.empty()) label_origin_ = Whole(n[0]);
      if (n.empty()) label_origin_ = 1;
      break;
    case Mnemonic("DT"):
      reader_.SetTerminator(instruction.has_text ? instruction.text[0] : kDefaultTerminator,
                            instruction.has_text && !n.empty() && n[0] == 0);
      break;
    default:
      return false;
  }
  return true;
}

void Plotter::DefineFont(const std::vector<double>& numbers) {
  if (numbers.empty()) font_ = {};
  // The numbers come in pairs of kind and value. Kinds that are not named keep their setting, an
  // unknown kind is passed over, and so is a last number without a partner.
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    const double value = numbers[i + 1];
    switch (Whole(numbers[i])) {
      case kSymbolSet:
        font_.symbol_set = Whole(value);
        break;
      case kSpacing:
        font_.proportional = value == 1;
        break;
      case kPitch:
        if (value > 0) font_.pitch = std::min(value, 576.0);
        break;
      case kHeight:
        if (value > 0) font_.height = std::min(value, 999.75);
        break;
      case kPosture:
        font_.posture = Whole(value);
        break;
      case kWeight:
        font_.weight = Whole(value);
        break;
      case kTypeface:
        font_.typeface = Whole(value);
        break;
    }
  }
}

void Plotter::Label(std::string_view text) {
  FontRequest request;
  request.proportional = font_.proportional;
  request.typeface = font_.typeface;
  const Family family = FamilyOf(request);
  OutlineFont* const face = fonts_.typefaces().Find(family, font_.weight > 0, font_.posture & 3);
  if (!face) return progress_.Fail(Error::kNoTypeface);
  const CharacterMap characters = MapOfSymbolSet(font_.symbol_set);

  // The size of the characters on the paper.
  std::optional<Point> size;  // a character's width and its capitals' height
  if (character_size_) size = Times(*character_size_, kCentimetre);
  if (relative_size_) {
    const Point span = plotter_to_place_.Linear(p2_ - p1_);
    size = Point{std::abs(span.x) * relative_size_->x / 100,
                 std::abs(span.y) * relative_size_->y / 100};
  }
  Point em;
  std::optional<double> column;  // the advance of every character, when they have one
  if (size) {
    // A width of 0.2 cm and capitals of 0.33 cm give an em of 0.4 by 0.5 cm, in columns of 0.3 cm.
    em = {size->x * kEmOfWidth, size->y / kCapHeight};
    if (!font_.proportional) column = size->x * kCellOfWidth;
  } else {
    // As in PCL, the pitch alone sizes a face of fixed spacing.
    em.y = font_.proportional ? font_.height * kPoint : kInch / font_.pitch / kColumnOfEm;
    em.x = em.y;
    // At the default pitch of 9 a column is 1/9 inch and the em 1/9 / 0.6, about 0.185 inch;
    // font_.height has no part in it.
    if (!font_.proportional) column = kInch / font_.pitch;
  }
  const auto advance = [&](char32_t character) {
    return column ? *column : face->Advance(character) * em.x;
  };

  // The directions of the writing and of the lines' rise, on the paper.
  Point run = relative_direction_ ? Point{direction_.x / 100 * (p2_.x - p1_.x),
                                          direction_.y / 100 * (p2_.y - p1_.y)}
                                  : direction_;
  run = plotter_to_place_.Linear(run);
  run = Times(run, 1 / std::hypot(run.x, run.y));
  // With DR, P1 and P2 in one place leave a vector of length 0. Dividing by it gives no finite
  // number, and the writing runs level instead.
  if (!std::isfinite(run.x + run.y)) run = {1, 0};
  // On the paper y grows downwards, so writing to the right, (1, 0), has its lines follow in the
  // direction (0, 1).
  const Point down{-run.y, run.x};

  // Where the label stands against the pen: which third across, which up, and a little apart.
  const int origin = label_origin_ >= 11 && label_origin_ <= 19 ? label_origin_ - 10
                     : label_origin_ >= 1 && label_origin_ <= 9 ? label_origin_
                                                                : 1;
  const bool apart = label_origin_ >= 11 && label_origin_ <= 19;
  // Origin 6 gives column 1 and row 2: centred on the pen, with the baseline a capital's height
  // below it. Origin 16 lowers it by another half of that height.
  const int column_third = (origin - 1) / 3, row_third = (origin - 1) % 3;
  const double cap = em.y * kCapHeight, cell = column.value_or(em.x * kColumnOfEm);
  const auto line_width = [&](std::string_view line) {
    double width = 0;
    for (const char c : line) {
      // Characters that the symbol set lacks add no width, just as the drawing loop skips them;
      // otherwise centred lines would stand off to one side.
      if (const char32_t character = characters[static_cast<uint8_t>(c)]; character != 0) {
        width += advance(character);
      }
    }
    return width;
  };

  const Point start = plotter_to_place_(pen_);
  const Point line_start = plotter_to_place_(carriage_return_);
  if (!std::isfinite(start.x + start.y + line_start.x + line_start.y)) return;
  double shift_across = 0, shift_down = row_third * cap / 2;
  if (apart) shift_down += row_third == 0 ? -cap / 2 : row_third == 2 ? cap / 2 : 0;

  // No character is larger than a page.
  constexpr double kLargestEm = 2048;  // pixels
  const EmSize em_pixels{std::min(em.x * canvas_.scale.x, kLargestEm),
                         std::min(em.y * canvas_.scale.y, kLargestEm)};
  // Written this way round so that a size that is not a number also returns here.
  if (!(em_pixels.x > 0 && em_pixels.y > 0)) return;
  const Brush brush = PenBrush();
  // The pen's place is split into a distance along the line and one down from the line's start. A
  // carriage return can then set the first to 0 and leave the second, which line feeds add to.
  double along = Dot(start - line_start, run), lines_down = Dot(start - line_start, down);
  const auto line_shift = [&](std::string_view rest) {
    const double width = line_width(rest.substr(0, rest.find_first_of("\r\n")));
    double shift = -width * column_third / 2;
    if (apart) shift += column_third == 0 ? cell / 2 : column_third == 2 ? -cell / 2 : 0;
    return shift;
  };
  shift_across = line_shift(text);

  for (size_t i = 0; i < text.size() && progress_.going(); ++i) {
    const char c = text[i];
    if (c == kCarriageReturn) {
      along = 0;
      shift_across = line_shift(text.substr(i + 1));
      continue;
    }
    if (c == kLineFeed) {
      lines_down += em.y * kLineSpacing;
      continue;
    }
    if (c == kBackspace) {
      along -= cell;
      continue;
    }
    const char32_t character = characters[static_cast<uint8_t>(c)];
    if (character == 0) continue;
    const Point place =
        line_start + Times(run, along + shift_across) + Times(down, lines_down + shift_down);
    if (character != U' ') {
      const Glyph& glyph = face->Render(character, em_pixels);
      const Point pixel = canvas_.PixelOf(place);
      if (run == Point{1, 0}) {
        page_.Stamp(canvas_.turn, glyph.bitmap, Round(pixel.x) + glyph.left,
                    Round(pixel.y) + glyph.top, brush);
      } else {
        // Turned: each pixel that the character may cover looks back into its picture.
        const Bitmap& picture = glyph.bitmap;
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const Point corner : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}}) {
          const Point offset{(glyph.left + corner.x * picture.width()) / canvas_.scale.x,
                             (glyph.top + corner.y * picture.height()) / canvas_.scale.y};
          const Point at = canvas_.PixelOf(place + Times(run, offset.x) + Times(down, offset.y));
          left = std::min(left, at.x);
          right = std::max(right, at.x);
          top = std::min(top, at.y);
          bottom = std::max(bottom, at.y);
        }
        for (int y = Round(top) - 1; y <= Round(bottom); ++y) {
          int run_from = 0;
          bool inked = false;
          // The scan goes on past the box at the right, so that a run of ink reaching the edge
          // still meets a pixel without ink, which is what gets the run painted.
          for (int x = Round(left) - 1; x <= Round(right) + 1; ++x) {
            // run and down have length 1 and stand at right angles, so two dot products undo the
            // turn. The half pixel samples the middle of each pixel.
            const Point q = canvas_.PlaceOf({x + 0.5, y + 0.5}) - place;
            const int gx = Whole(std::floor(Dot(q, run) * canvas_.scale.x - glyph.left));
            const int gy = Whole(std::floor(Dot(q, down) * canvas_.scale.y - glyph.top));
            const bool ink = picture.Get(gx, gy);
            if (ink && !inked) run_from = x;
            if (!ink && inked) page_.Fill(canvas_.turn, {run_from, y, x, y + 1}, brush);
            inked = ink;
          }
        }
      }
    }
    along += advance(character);
    progress_.Work(2);
  }

  // A label that begins at the pen leaves it at its end.
  if (column_third == 0) {
    pen_ = plotter_to_place_.Inverse()(line_start + Times(run, along) + Times(down, lines_down));
  }
}

}  // namespace pcl

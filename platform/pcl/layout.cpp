// The interpreter's page format, margins and cursor. The cursor is measured from the top left
// corner of the logical page, which is the sheet less a strip down each side.

#include <algorithm>

#include "platform/pcl/interpreter.h"

namespace pcl {
namespace {

constexpr double kDefaultMargin = kInch / 2;  // at the top and at the bottom
constexpr double kBaselineInLine = 0.75;
constexpr double kSlack = 1;  // so that rounding never costs a line
constexpr size_t kCursorStackDepth = 20;
constexpr int kCoarsestUnit = 96;  // to the inch

}  // namespace

Point Interpreter::Inset(int turn) const {
  // The strips lie left and right as the page's orientation has it. Printing a quarter turn from
  // that sees them at its top and bottom: 50 dots are {50, 0} with the page and {0, 50} across it.
  const int dots = orientation_ & 1 ? paper_->landscape_inset : paper_->portrait_inset;
  return TurnedSize({dots * kDot, 0}, turn - orientation_);
}

Point Interpreter::PageSize(int turn) const {
  return TurnedSize(paper_->size(), turn) - Inset(turn) - Inset(turn);
}

Point Interpreter::ToSheet(Point place, int turn) const {
  return ToUpright(place + Inset(turn), turn, paper_->size());
}

Point Interpreter::FromSheet(Point place, int turn) const {
  return FromUpright(place, turn, paper_->size()) - Inset(turn);
}

Point Interpreter::PixelAt(Point place, int turn) const {
  // Registration is added on the upright sheet, so it shifts the print the same way in each
  // direction and stays out of the cursor and margin sums.
  return page_.PixelAt(ToSheet(place, turn) + env_.registration, turn);
}

double Interpreter::FirstLine() const {
  // A baseline: half an inch of margin and lines of 1/6 inch put it at 0.5 + 0.125 = 0.625 inch.
  return env_.margins.top + kBaselineInLine * env_.line_height;
}

// ---- The page

bool Interpreter::ObeyPageSetup(const Command& command) {
  const int number = command.number();
  switch (command.code) {
    case Code("&lA"): {
      const auto paper = std::ranges::find(kPapers, number, &Paper::code);
      StartPageFormat(paper != std::end(kPapers) ? *paper : *default_paper_, orientation_);
      break;
    }
    case Code("&lO"):
      // Choosing the orientation in force does nothing, whereas &lA starts a new format even for
      // the same paper.
      if (number >= 0 && number <= 3 && number != orientation_) StartPageFormat(*paper_, number);
      break;
    case Code("&lP"):
      SetPageLength(command.value * env_.line_height);
      break;
    case Code("&lH"):  // another tray,
    case Code("&lS"):  // one side or two,
    case Code("&aG"):  // the other side
      EjectIfMarked();
      break;
    case Code("&lU"):
      env_.registration.x = command.value * kDecipoint;
      break;
    case Code("&lZ"):
      env_.registration.y = command.value * kDecipoint;
      break;
    case Code("&aP"):
      if (number >= 0 && number < 360 && number % 90 == 0) SetDirection(number / 90);
      break;
    case Code("&uD"):
      // 600 gives kInch / 600, and 0 gives kInch / 96.
      env_.unit = kInch / std::clamp<double>(number, kCoarsestUnit, kInch);
      break;
    default:
      return false;
  }
  return true;
}

void Interpreter::StartPageFormat(const Paper& paper, int orientation) {
  if (in_overlay_) return;
  // Comes first, while paper_, orientation_ and overlay_id_ are still those of the page that goes
  // out.
  EjectIfMarked();
  paper_ = &paper;
  orientation_ = orientation;
  page_.SetPaper(paper.size());
  overlay_id_.reset();
  plotter_.Reset(PlotterCanvas(), DefaultPictureFrame());

  // Cleared ahead of ResetMargins, which measures the page in the current turn.
  env_.direction = 0;
  env_.line_height = Environment().line_height;
  env_.column_width.reset();
  env_.raster_left = 0;
  ResetMargins();
  Home();
}

// The old way to choose a paper size: the shortest that is long enough.
void Interpreter::SetPageLength(double length) {
  const double tolerance = env_.line_height / 2, line_height = env_.line_height;
  const auto length_of = [&](const Paper& paper) {
    return TurnedSize(paper.size(), orientation_).y;
  };
  const Paper* best = nullptr;
  for (const Paper& paper : std::span(kPapers, kPapersChosenByLength)) {
    // Half a line of tolerance: 66 lines of 1/6 inch ask for 11 inches, and a paper of 10.92 still
    // does.
    const bool long_enough = length_of(paper) + tolerance >= length;
    if (long_enough && (!best || length_of(paper) < length_of(*best))) best = &paper;
  }
  if (!best || length <= 0) return;

  // If the best is as long as the present paper, that one stays. The format resets the line
  // height, so it is put back and the first baseline worked out again.
  StartPageFormat(length_of(*best) == length_of(*paper_) ? *paper_ : *best, orientation_);
  env_.line_height = line_height;
  Home();
}

// The margins turn with the printing, and the cursor stays where it is on the sheet.
void Interpreter::SetDirection(int direction) {
  // Read before the change: `turned` goes from this turn to the sheet and from there into the new
  // one.
  const int from = Turn();
  env_.direction = direction;
  if (Turn() == from) return;

  const auto turned = [&](Point place) { return FromSheet(ToSheet(place, from), Turn()); };
  Margins& margins = env_.margins;
  const Point a = turned({margins.left, margins.top}), b = turned({margins.right, margins.bottom});
  // Turning changes which corner is top left, so the edges are sorted again.
  margins = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  cursor_ = turned(cursor_);
  // Otherwise the next margin command would pull the cursor to the first line.
  cursor_at_home_ = false;
}

void Interpreter::EjectPage() {
  if (in_overlay_) return;
  // The overlay goes onto the page before it is taken. The cursor keeps its x here; EjectIfMarked
  // also sends it to the left margin.
  PrintOverlay();
  if (progress_.going()) output_.AddPage(page_.Take());
  cursor_.y = FirstLine();
  cursor_at_home_ = true;
  page_overflowed_ = false;
}

void Interpreter::EjectIfMarked() {
  if (!page_.marked() || in_overlay_) return;
  EjectPage();
  Home();
}

// ---- Margins and spacing

bool Interpreter::ObeyMargins(const Command& command) {
  const double value = std::abs(command.value);
  const Point size = PageSize(Turn());
  Margins& margins = env_.margins;
  switch (command.code) {
    case Code("&aL"):
      if (value * ColumnWidth() < margins.right) margins.left = value * ColumnWidth();
      cursor_.x = std::max(cursor_.x, margins.left);
      break;
    case Code("&aM"):
      // The margin is the right edge of the column named: 79, in columns of 1/10 inch, gives 80
      // columns or 8 inches, cut off at the page's width.
      if (const double right = (value + 1) * ColumnWidth(); right > margins.left) {
        margins.right = std::min(right, size.x);
      }
      cursor_.x = std::min(cursor_.x, margins.right);
      break;
    case Code("9"):
      margins.left = 0;
      margins.right = size.x;
      break;
    case Code("&lE"):
      if (value * env_.line_height <= size.y) SetTopMargin(value * env_.line_height);
      break;
    case Code("&lF"):
      // Text length counts from the top margin: 60 lines of 1/6 inch below half an inch end at
      // 10.5 inches. Zero brings back the default, and a length beyond the page is ignored.
      if (const double bottom = margins.top + value * env_.line_height; bottom <= size.y + kSlack) {
        margins.bottom = value > 0 ? bottom : size.y - kDefaultMargin;
      }
      break;
    case Code("&lL"):
      env_.perforation_skip = value != 0;
      break;
    case Code("&lC"):
      if (value * kInch / 48 <= size.y) env_.line_height = value * kInch / 48;
      break;
    case Code("&lD"):
      env_.line_height = kInch / (value >= 1 ? value : 12);
      break;
    case Code("&kH"):
      env_.column_width = value * kInch / 120;
      break;
    default:
      return false;
  }
  if (cursor_at_home_) cursor_.y = FirstLine();
  return true;
}

void Interpreter::SetTopMargin(double top) {
  env_.margins.top = top;
  // A text length set earlier is lost, so &lF has to come after &lE to count.
  env_.margins.bottom = PageSize(Turn()).y - kDefaultMargin;
}

void Interpreter::ResetMargins() {
  env_.margins = {.right = PageSize(Turn()).x};
  SetTopMargin(kDefaultMargin);
}

// ---- The cursor

bool Interpreter::ObeyCursor(const Command& command) {
  switch (command.code) {
    case Code("*pX"):
      MoveAcross(command, env_.unit);
      break;
    case Code("&aH"):
      MoveAcross(command, kDecipoint);
      break;
    case Code("&aC"):
      MoveAcross(command, ColumnWidth());
      break;
    case Code("*pY"):
      MoveDown(command, env_.unit, env_.margins.top);
      break;
    case Code("&aV"):
      MoveDown(command, kDecipoint, env_.margins.top);
      break;
    case Code("&aR"):
      // Rows count from the first baseline, so &a0R is the first line; the two moves above count
      // from the margin itself.
      MoveDown(command, env_.line_height, FirstLine());
      break;
    case Code("="):
      LineFeed(env_.line_height / 2);
      break;
    case Code("&fS"):
      PushOrPopCursor(command.number() != 0);
      break;
    default:
      return false;
  }
  return true;
}

void Interpreter::MoveAcross(const Command& command, double unit) {
  AdvanceTo(command.value * unit + (command.relative ? cursor_.x : 0));
}

void Interpreter::MoveDown(const Command& command, double unit, double origin) {
  SetY(command.value * unit + (command.relative ? cursor_.y : origin));
}

void Interpreter::SetX(double x) { cursor_.x = std::clamp(x, 0.0, PageSize(Turn()).x); }

void Interpreter::SetY(double y) {
  cursor_.y = std::clamp(y, 0.0, PageSize(Turn()).y);
  cursor_at_home_ = false;
}

void Interpreter::Home() {
  cursor_ = {env_.margins.left, FirstLine()};
  cursor_at_home_ = true;
}

void Interpreter::LineFeed(double distance) {
  const double limit = env_.perforation_skip ? env_.margins.bottom : PageSize(Turn()).y;
  // An overlay stays on its page: past the limit SetY holds the cursor at the edge.
  if (cursor_.y + distance <= limit + kSlack || in_overlay_) return SetY(cursor_.y + distance);

  // A blank page is not ejected; the cursor just starts at the top again. The flag is set after
  // EjectPage, which clears it.
  if (page_.marked()) {
    EjectPage();
    page_overflowed_ = true;
  }
  // Without the skip, lines run on from the page's very edge: at 1/6 inch the baseline is 1/8 inch
  // down, whatever the top margin.
  SetY(env_.perforation_skip ? FirstLine() : kBaselineInLine * env_.line_height);
}

void Interpreter::PushOrPopCursor(bool pop) {
  if (!pop) {
    // Kept as a place on the sheet, so a pop after a change of direction finds the same spot. A
    // push beyond 20 is dropped, and a pop with nothing left does nothing.
    if (cursor_stack_.size() < kCursorStackDepth) cursor_stack_.push_back(ToSheet(cursor_, Turn()));
  } else if (!cursor_stack_.empty()) {
    const Point place = FromSheet(cursor_stack_.back(), Turn());
    cursor_stack_.pop_back();
    SetX(place.x);
    SetY(place.y);
  }
}

}  // namespace pcl

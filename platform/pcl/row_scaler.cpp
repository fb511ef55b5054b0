/*
 * Turns rows of dots into rows of output pixels and hands them to the callback. AddRow emits a row
 * at once if it covers a pixel centre, and otherwise gathers its ink in one pending thin row. The
 * next sampled row, or a skip past a centre, releases that pending row. After the last row only
 * Finish does, so callers must end with it.
 */
#include "platform/pcl/row_scaler.h"

#include <algorithm>
#include <utility>

namespace pcl {
namespace {

void Clear(Bitmap& row) { std::ranges::fill(row.Row(0), 0); }

}  // namespace

RowScaler::RowScaler(Point origin, Point dot, int width, Output output)
    : origin_(origin),
      dot_(dot),
      output_(std::move(output)),
      scaled_(width, 1),
      last_sampled_(width, 1),
      thin_(width, 1) {}

void RowScaler::AddRow(ConstBytes dots) {
  const int top = Round(y()), bottom = Round(y() + dot_.y);
  const bool sampled = top < bottom;
  if (!ScaleAcross(dots, sampled)) return SkipRows(1);

  const Bytes scaled = scaled_.Row(0), thin = thin_.Row(0), last = last_sampled_.Row(0);
  if (sampled) {
    if (has_thin_) {
      for (size_t i = 0; i < thin.size(); ++i) thin[i] &= ~scaled[i];
    }
    FlushThinLines();
    output_(scaled_, top, bottom);
    std::swap(scaled_, last_sampled_);
  } else {
    // Ink already in the last sampled row is left out, or the lower edge of a solid shape would
    // grow by a pixel.
    for (size_t i = 0; i < thin.size(); ++i) thin[i] |= scaled[i] & ~last[i];
    thin_y_ = Round(y() + dot_.y / 2 - 0.5);
    has_thin_ = true;
  }
  Clear(scaled_);
  above_.assign(dots.begin(), dots.end());
  ++rows_;
}

void RowScaler::SkipRows(int count) {
  if (count <= 0) return;
  const int top = Round(y());
  rows_ += count;
  above_.clear();
  // Until a centre is passed, the pending ink and the row it was compared with still hold.
  if (Round(y()) == top) return;
  FlushThinLines();
  Clear(last_sampled_);
}

// Draws the row into `scaled_`. False when it has no ink.
bool RowScaler::ScaleAcross(ConstBytes dots, bool sampled) {
  const int end = dots.size() * 8;
  const Bytes scaled = scaled_.Row(0);
  int first = FindPixel(dots, 0, true);
  if (first == end) return false;

  while (first < end) {
    const int last = FindPixel(dots, first, false);
    const double from = origin_.x + first * dot_.x, to = origin_.x + last * dot_.x;
    int left = Round(from), right = Round(to);
    const bool hit = sampled && left < right;
    // A single dot that misses still counts below ink, diagonals included, which keeps thin
    // upright and slanting strokes.
    if (hit || last - first > 1 || InkAbove(first)) {
      if (left == right) {
        // This picks the pixel that holds the middle: a run from 2.6 to 3.2 rounds to 3 at both
        // ends, and its middle, 2.9, gives pixel 2.
        left = Round((from + to) / 2 - 0.5);
        right = left + 1;
      }
      FillPixels(scaled, left, std::min(right, scaled_.width()));
    }
    first = FindPixel(dots, last, true);
  }
  return true;
}

bool RowScaler::InkAbove(int x) const {
  for (int near = std::max(x - 1, 0); near <= x + 1 && near / 8 < std::ssize(above_); ++near) {
    if (above_[near / 8] & PixelMask(near)) return true;
  }
  return false;
}

void RowScaler::FlushThinLines() {
  if (!std::exchange(has_thin_, false)) return;
  output_(thin_, thin_y_, thin_y_ + 1);
  Clear(thin_);
}

}  // namespace pcl

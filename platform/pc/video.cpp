/*
 * Keeps the text screen as an array of cells and draws frames, shadows, scrolls and text into it.
 * Drawing goes through GetCell() and PutCell(), which clip to the current mode, so areas may reach
 * off the screen. Every real change raises one counter, from which a reader can tell whether the
 * picture is out of date. For text, WriteText() first aligns the pen and then writes cell by cell,
 * wrapping and scrolling within its area.
 */
#include "platform/pc/video.h"

#include <algorithm>
#include <array>
#include <utility>

namespace video {
namespace {

constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kShadowAttr = 0x08;
constexpr uint8_t kBlackAttr = 0x00;

std::array<Cell, kColumns * kMaxRows> memory;
int rows = kNormalRows;
Cursor cursor;
uint64_t changes = 0;

bool OnScreen(int col, int row) { return col >= 0 && col < kColumns && row >= 0 && row < rows; }

template <typename Visit>
void ForEachCell(Rect area, Visit visit) {
  // Goes row by row, an order that Save() and Restore() both rely on. A width or height of 0
  // visits nothing.
  for (int row = area.row; row <= area.bottom(); ++row) {
    for (int col = area.col; col <= area.right(); ++col) visit(col, row);
  }
}

void CopyRow(Rect area, int from, int to) {
  for (int col = area.col; col <= area.right(); ++col) PutCell(col, to, GetCell(col, from));
}

// Moves the pen as its alignment says, and returns what is left to write of the text.
std::string_view Align(Pen& pen, const TextArea& area, std::string_view text) {
  const int length = text.size();
  const int left = area.cells.col;
  // Taking the code out of the pen makes it apply to one text only, even an empty one.
  switch (std::exchange(pen.alignment, 0)) {
    case 'C':
      // Five characters at column 40 start at 38.
      pen.col -= length / 2;
      break;
    case 'F':
      pen.col -= length;
      break;
    case 'c':
      // With the left edge at 10, a width of 20 and 6 characters, the text starts at 10 + 14 / 2 =
      // 17.
      pen.col = left + (area.alignment_width - length) / 2;
      break;
    case 'f':
      pen.col = left + area.alignment_width - length;
      break;
    default:
      return text;
  }
  if (pen.col >= left) return text;
  // Drops the characters left of the area. With the edge at 10, "F" at column 12 and 5 characters,
  // the pen lands on 7: 3 are lost and the other 2 start at 10. The minimum keeps substr() within
  // the text.
  return text.substr(std::min(left - std::exchange(pen.col, left), length));
}

void LineFeed(Pen& pen, const TextArea& area) {
  const Rect& cells = area.cells;
  if (++pen.row <= cells.bottom()) return;
  pen.row = cells.bottom();
  // At the bottom the pen stays on the last row. Scrolling keeps its column and blanks the row;
  // otherwise it returns to the left edge to overwrite that row.
  if (pen.scrolls) {
    ScrollUp(cells);
    Fill({cells.col, pen.row, cells.width, 1}, {' ', area.scroll_attr});
  } else {
    pen.col = cells.col;
  }
}

void WriteCell(Pen& pen, const TextArea& area, Cell cell) {
  PutCell(pen.col, pen.row, cell);
  // Wraps as soon as the last column is filled, not at the next character, so a text that exactly
  // fills the bottom row scrolls at once.
  if (++pen.col <= area.cells.right()) return;
  pen.col = area.cells.col;
  LineFeed(pen, area);
}

}  // namespace

int Rows() { return rows; }

void SetRows(int count) {
  rows = std::clamp(count, kNormalRows, kMaxRows);
  // Clears all 50 rows, including those that the new mode does not show.
  memory.fill({});
  ++changes;
}

std::span<const Cell> Memory() { return std::span(memory).first(rows * kColumns); }

Cell GetCell(int col, int row) {
  return OnScreen(col, row) ? memory[row * kColumns + col] : Cell{};
}

void PutCell(int col, int row, Cell cell) {
  // exchange() yields the old cell, so the counter grows by 1 only if the new one differs.
  if (OnScreen(col, row)) changes += std::exchange(memory[row * kColumns + col], cell) != cell;
}

void PlaceCursor(int col, int row) {
  changes += cursor.col != col || cursor.row != row;
  cursor.col = col;
  cursor.row = row;
}

void ShowCursor(bool shown) { changes += std::exchange(cursor.shown, shown) != shown; }

Cursor GetCursor() { return cursor; }

uint64_t ChangeCount() { return changes; }

void Fill(Rect area, Cell cell) {
  ForEachCell(area, [&](int col, int row) { PutCell(col, row, cell); });
}

void Recolour(Rect area, uint8_t attr) {
  ForEachCell(area, [&](int col, int row) { PutCell(col, row, {GetCell(col, row).ch, attr}); });
}

void DrawFrame(Rect area, uint8_t attr) {
  // Anything smaller has no inside, and the sizes less 2 below would reach 0 or less.
  if (area.width < 3 || area.height < 3) return;
  // Each fill overwrites the middle of the one before. For 5 by 4: 20 cells of horizontal line,
  // then 5 by 2 of vertical, then 3 by 2 blanks; the corners come last.
  Fill(area, {kHorizontalLine, attr});
  Fill({area.col, area.row + 1, area.width, area.height - 2}, {kVerticalLine, attr});
  Fill({area.col + 1, area.row + 1, area.width - 2, area.height - 2}, {' ', attr});
  PutCell(area.col, area.row, {kTopLeft, attr});
  PutCell(area.right(), area.row, {kTopRight, attr});
  PutCell(area.col, area.bottom(), {kBottomLeft, attr});
  PutCell(area.right(), area.bottom(), {kBottomRight, attr});
}

void DrawShadow(Rect area) {
  ForEachCell(area, [](int col, int row) {
    const uint8_t ch = GetCell(col, row).ch;
    // The shade character turns black on black and so vanishes; other characters stay readable in
    // dark grey.
    PutCell(col, row, {ch, ch == kMediumShade ? kBlackAttr : kShadowAttr});
  });
}

void ScrollUp(Rect area) {
  // Works downwards, so that each row is read before it is overwritten; ScrollDown() has to go
  // upwards for the same reason.
  for (int row = area.row; row < area.bottom(); ++row) CopyRow(area, row + 1, row);
}

void ScrollDown(Rect area) {
  for (int row = area.bottom(); row > area.row; --row) CopyRow(area, row - 1, row);
}

std::vector<Cell> Save(Rect area) {
  std::vector<Cell> cells;
  // Cells off the screen are saved as blanks, which keeps the later ones in step for Restore().
  ForEachCell(area, [&](int col, int row) { cells.push_back(GetCell(col, row)); });
  return cells;
}

void Restore(Rect area, std::span<const Cell> cells) {
  auto next = cells.begin();
  ForEachCell(area, [&](int col, int row) {
    // A span shorter than the area leaves the remaining cells as they are.
    if (next != cells.end()) PutCell(col, row, *next++);
  });
}

TextArea WholeScreen() { return {{0, 0, kColumns, rows}, kColumns, kPlainAttr}; }

void Manip(Pen& pen, char code) {
  switch (code) {
    case 'C':
    case 'F':
    case 'c':
    case 'f':
      pen.alignment = code;
      break;
    case 'D':
      pen.row += pen.row < rows;
      break;
    case 'U':
      pen.row -= pen.row > 0;
      break;
    case 'L':
      pen.col -= pen.col > 0;
      break;
    case 'R':
      pen.col += pen.col < kColumns - 1;
      break;
  }
}

void WriteText(Pen& pen, const TextArea& area, std::string_view text, Tilde tilde) {
  text = Align(pen, area, text);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t ch = text[i];
    if (ch == '\r') {
      pen.col = area.cells.col;
    } else if (ch == '\n') {
      // The column stays, so a new line at the left edge needs a CR as well.
      LineFeed(pen, area);
    } else if (ch == '~' && tilde != Tilde::kOrdinary && i + 1 < text.size()) {
      // "~A" writes a marked A. The character taken here is written as a cell even if it is a CR
      // or LF, and a "~" at the very end of the text is written as itself.
      const uint8_t marked = text[++i];
      const bool quoted = marked == '~' && tilde == Tilde::kMarksOrQuotes;
      WriteCell(pen, area, {marked, quoted ? pen.attr : pen.marked_attr});
    } else {
      WriteCell(pen, area, {ch, pen.attr});
    }
  }
}

}  // namespace video

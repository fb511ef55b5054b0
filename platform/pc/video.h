// Text-mode video memory, the drawing on it that the console and the installer share, and its
// picture on the host's terminal. Nothing here writes outside the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace video {

inline constexpr int kColumns = 80;
inline constexpr int kNormalRows = 25;
inline constexpr int kMaxRows = 50;
inline constexpr uint8_t kPlainAttr = 0x07;

struct Cell {
  uint8_t ch = ' ';  // code page 437
  uint8_t attr = kPlainAttr;
  bool operator==(const Cell&) const = default;
};

struct Rect {
  int col, row, width, height;

  int right() const { return col + width - 1; }
  int bottom() const { return row + height - 1; }
};

// The single line of a frame, and the shade that a scroll bar's track is made of.
inline constexpr uint8_t kHorizontalLine = 0xC4;
inline constexpr uint8_t kVerticalLine = 0xB3;
inline constexpr uint8_t kMediumShade = 0xB1;

// ---- The adapter

int Rows();
// Sets a text mode of 25, 43 or 50 rows, and clears the screen.
void SetRows(int rows);
// The most rows that the display can show: 50, or 43 or 25 on a terminal too small for that.
int MostRows();

std::span<const Cell> Memory();  // Rows() x kColumns, row by row
Cell GetCell(int col, int row);
void PutCell(int col, int row, Cell cell);

void PlaceCursor(int col, int row);  // off the screen, it is not seen
void ShowCursor(bool shown);

struct Cursor {
  int col = 0, row = 0;
  bool shown = true;
};
Cursor GetCursor();

// Grows whenever a cell, the cursor or the mode changes.
uint64_t ChangeCount();

// ---- Drawing

void Fill(Rect area, Cell cell);
void Recolour(Rect area, uint8_t attr);
// Blanks the area and draws a single line round it; nothing unless it is at least 3 by 3.
void DrawFrame(Rect area, uint8_t attr);
void DrawShadow(Rect area);
// Move the area's rows by one. The row that is left behind keeps what it held.
void ScrollUp(Rect area);
void ScrollDown(Rect area);
std::vector<Cell> Save(Rect area);
void Restore(Rect area, std::span<const Cell> cells);

// ---- Text

// Where and how the next text is written.
struct Pen {
  int col = 0, row = 0;  // screen cells
  uint8_t attr = kPlainAttr;
  uint8_t marked_attr = kPlainAttr;  // of the character after a "~"
  bool scrolls = true;               // else text that runs off the bottom overwrites the last row
  char alignment = 0;                // the manipulator that waits for the next text
};

// The cells in which a text wraps and scrolls.
struct TextArea {
  Rect cells;
  int alignment_width;  // what "c" centres in and "f" ends at
  uint8_t scroll_attr;  // of the blank row that scrolling brings in
};
TextArea WholeScreen();

enum class Tilde {
  kOrdinary,
  kMarks,          // the next character, whichever it is
  kMarksOrQuotes,  // the same, but "~~" is one unmarked tilde
};

// "C" and "F" centre the next text on the pen or end it there, "c" and "f" do the same in the
// area's width; "D", "U", "L" and "R" move the pen one cell. Other codes do nothing.
void Manip(Pen& pen, char code);

// CR returns to the left edge and LF moves down. What alignment puts left of the area is lost.
void WriteText(Pen& pen, const TextArea& area, std::string_view text, Tilde tilde);

// ---- The terminal

// Takes over the terminal, if there is one. From then on each poll brings its picture up to date,
// and it is put back however the program ends.
void OpenDisplay();
void CloseDisplay();
bool DisplayIsOpen();  // false without a terminal
void Beep();           // the terminal's bell

}  // namespace video

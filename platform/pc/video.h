// Text-mode video memory, the drawing on it that the console and the installer share, and its
// picture on the host's terminal. Nothing here writes outside the screen.
#pragma once

#include <cstdint>
#include <span>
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
};

// ---- The adapter

int Rows();
// Sets a text mode of 25, 43 or 50 rows, and clears the screen.
void SetRows(int rows);
// The most rows that the display can show: 50, or 43 or 25 on a terminal too small for that.
int MostRows();

std::span<Cell> Memory();  // Rows() x kColumns, row by row
Cell GetCell(int col, int row);
void PutCell(int col, int row, Cell cell);

void PlaceCursor(int col, int row);  // off the screen, it is not seen
void ShowCursor(bool shown);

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

// ---- The terminal

// Takes over the terminal, if there is one. From then on each poll brings its picture up to date,
// and it is put back however the program ends.
void OpenDisplay();
void CloseDisplay();
bool DisplayIsOpen();  // false without a terminal

}  // namespace video

// What the console writes with: the whole screen, and framed windows on it. Each has a cursor and
// colours of its own, and the calls chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc/video.h"

class ConsoleScreen {
 public:
  ConsoleScreen();
  virtual ~ConsoleScreen() = default;

  // A "~" shows the next character in the hot-key colour.
  ConsoleScreen& Write(std::string_view text);
  // For text from outside: one row of it, as it is, cut at the right edge.
  ConsoleScreen& WritePlain(std::string_view text);
  // An alignment for the next text, or a move of the cursor: see video::Manip.
  ConsoleScreen& Manip(char code);
  ConsoleScreen& SetAttr(uint8_t attr);
  ConsoleScreen& SetCursor(int col, int row);
  void SetScrolling(bool scrolls) { pen_.scrolls = scrolls; }

  // Positions count from the origin, which is the first cell that can be written.
  int OriginCol() const { return Area().cells.col; }
  int OriginRow() const { return Area().cells.row; }
  int CursorCol() const { return pen_.col - OriginCol(); }
  int CursorRow() const { return pen_.row - OriginRow(); }
  int Width() const { return Area().alignment_width; }
  virtual int Height() const { return video::Rows(); }

  void Clear();
  void FillRun(int col, int row, int count, uint8_t attr, uint8_t ch);
  void PlaceCursor(int col, int row);  // the one that is seen

 protected:
  virtual video::TextArea Area() const { return video::WholeScreen(); }
  uint8_t attr() const { return pen_.attr; }

 private:
  video::Pen pen_;
};

class RootScreen : public ConsoleScreen {
 public:
  // 43 or 50 rows, if the display can show them.
  void SetScreenLines();
  void RestoreScreenMode();
};

class ConsoleWindow : public ConsoleScreen {
 public:
  // The sizes count the frame. A window that would not fit is moved until it does.
  ConsoleWindow(const ConsoleScreen& parent, int x, int y, int width, int height, uint8_t attr,
                std::string_view title = {});
  // Centred in its parent.
  ConsoleWindow(const ConsoleScreen& parent, int width, int height, uint8_t attr,
                std::string_view title = {});

  // Windows are made in far memory, and not made when there is none.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* window);

  int Height() const override { return inside_.height - 1; }  // the number of its last row

 private:
  video::TextArea Area() const override { return {inside_, inside_.width - 1, attr()}; }
  void Place(video::Rect frame, uint8_t attr, std::string_view title);

  video::Rect inside_{};
};

// The whole screen, and framed windows that put back what they covered.
//
// What is drawn reaches the terminal at the next poll. Waiting for a key polls; long work that
// shows its progress calls pc::Poll() itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/pc/video.h"

namespace ui {

struct Control;
class ScrollBar;

// Coordinates count from 0 at Left(), Top().
class Screen {
 public:
  Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  virtual ~Screen();

  // ---- Text at the cursor. It wraps and scrolls; CR returns to the left edge and LF moves down.

  // A "~" marks the next letter as a hot key and "~~" is a tilde, except in a window's Write().
  virtual Screen& Write(std::string_view text) { return WriteHot(text); }
  Screen& WriteHot(std::string_view text) { return WriteText(text, video::Tilde::kMarksOrQuotes); }
  Screen& Put(std::string_view text) { return WriteHot(text); }
  // The codes of video::Manip(); 'c' centres the next text.
  Screen& Manip(char code);
  Screen& PutManip(char code) { return Manip(code); }
  Screen& SetAttr(uint8_t attr);
  Screen& SetScrolling(bool scrolls);
  Screen& GotoXY(int x, int y);
  int GetX() const { return pen_.col - Left(); }
  int GetY() const { return pen_.row - Top(); }
  uint8_t attr() const { return pen_.attr; }

  // ---- Geometry

  int Left() const { return area_.cells.col; }
  int Top() const { return area_.cells.row; }
  // The screen's are 80 and its rows. A window's are its last interior column and row.
  int Width() const { return area_.alignment_width; }
  virtual int Height() const { return rows_; }
  int ScreenRows() const { return rows_; }
  virtual uint8_t BaseAttr() const { return pen_.attr; }

  // ---- Drawing that leaves the cursor alone

  virtual Screen& Clear();
  Screen& ClearToEol();
  Screen& FillChars(int x, int y, int count, uint8_t attr, uint8_t character);
  // These three do nothing unless the rectangle is at least 2 by 2.
  Screen& FillAttr(int x, int y, int width, int height, uint8_t attr);
  Screen& ScrollDown(int x, int y, int width, int height);
  Screen& ScrollUp(int x, int y, int width, int height);
  Screen& Shadow(int x, int y, int width, int height);
  // One row that never wraps: every character as it is, or with hot keys marked.
  Screen& PutCells(int x, int y, std::string_view text, uint8_t attr);
  Screen& PutMarked(int x, int y, std::string_view text, uint8_t attr, uint8_t hot_attr);
  // Moves the hardware cursor.
  Screen& SetCursor(int x, int y);

  // ---- Input

  int MouseX() const { return click.col - Left(); }
  int MouseY() const { return click.row - Top(); }

  struct Click {
    int col = -1, row = -1;  // screen cell
    bool operator==(const Click&) const = default;
  } click;  // the last one recorded here

  // They turn clicks on themselves into their own codes.
  ScrollBar* vertical_bar = nullptr;
  ScrollBar* horizontal_bar = nullptr;

  // Called while this object waits for a key, when more than so many ticks have passed; 0: never.
  std::function<void(Screen&)> idle_callback;
  int idle_interval = 0;

  // ---- The dialog

  std::vector<std::unique_ptr<Control>> controls;  // the oldest first
  Control* menu_bar = nullptr;
  Control* focused = nullptr;
  Control* last_focused = nullptr;  // that was no push button
  bool esc_ends_dialog = false;     // even when no button has its code

 protected:
  Screen& WriteText(std::string_view text, video::Tilde tilde);

  video::Pen pen_;
  video::TextArea area_;

 private:
  video::Rect OnScreen(int x, int y, int width, int height) const;

  int rows_;
};

// The program's own whole screen. It takes over the terminal, the keyboard and the mouse for as
// long as it lives.
class AppScreen : public Screen {
 public:
  AppScreen();
  ~AppScreen() override;
};

// Open from its construction to its destruction. Windows that overlap must close in the reverse
// order of their opening.
class Window : public Screen {
 public:
  // `frame` is in screen cells and comes from FrameAt() or CentredFrame().
  Window(video::Rect frame, uint8_t attr, std::string_view title = {});
  ~Window() override;

  Screen& Write(std::string_view text) override { return WriteText(text, video::Tilde::kOrdinary); }
  int Height() const override { return area_.cells.height - 1; }
  uint8_t BaseAttr() const override { return base_attr_; }
  Screen& Clear() override;

 private:
  uint8_t base_attr_;
  video::Rect covered_;
  std::vector<video::Cell> background_;
};

// Width and height count the frame. A frame that would leave the screen is moved back in.
video::Rect FrameAt(const Screen& parent, int x, int y, int width, int height);
video::Rect CentredFrame(const Screen& parent, int width, int height);

std::unique_ptr<Window> OpenWindow(const Screen& parent, int x, int y, int width, int height,
                                   uint8_t attr, std::string_view title = {});
std::unique_ptr<Window> OpenCentredWindow(const Screen& parent, int width, int height, uint8_t attr,
                                          std::string_view title = {});

inline void CursorOn() { video::ShowCursor(true); }
inline void CursorOff() { video::ShowCursor(false); }

// The screen whose last row is the status line, and on which help opens. There may be none.
void SetStatusScreen(Screen* screen);
Screen* StatusScreen();
// An empty text blanks the line.
void ShowStatusLine(std::string_view text);

}  // namespace ui

#include "install/ui/screen.h"

#include <algorithm>
#include <limits>

#include "install/ui/control.h"
#include "install/ui/input.h"
#include "install/ui/style.h"

namespace ui {
namespace {

using video::kColumns;

constexpr int kShadowColumns = 2;
constexpr int kShadowRows = 1;

Screen* status_screen = nullptr;

video::Rect MovedInside(video::Rect frame, int columns, int rows) {
  frame.col = std::max(std::min(frame.col, columns - frame.width), 0);
  frame.row = std::max(std::min(frame.row, rows - frame.height), 0);
  return frame;
}

}  // namespace

Screen::Screen() : area_(video::WholeScreen()), rows_(video::Rows()) {}

Screen::~Screen() {
  if (status_screen == this) status_screen = nullptr;
}

Screen& Screen::WriteText(std::string_view text, video::Tilde tilde) {
  video::WriteText(pen_, area_, text, tilde);
  return *this;
}

Screen& Screen::Manip(char code) {
  video::Manip(pen_, code);
  return *this;
}

Screen& Screen::SetAttr(uint8_t attr) {
  pen_.attr = attr;
  // A window scrolls in its current colour, the whole screen always in the plain one.
  if (area_.cells.height < rows_) area_.scroll_attr = attr;
  return *this;
}

Screen& Screen::SetScrolling(bool scrolls) {
  pen_.scrolls = scrolls;
  return *this;
}

Screen& Screen::GotoXY(int x, int y) {
  pen_.col = Left() + x;
  pen_.row = Top() + y;
  return *this;
}

video::Rect Screen::OnScreen(int x, int y, int width, int height) const {
  return {Left() + x, Top() + y, width, height};
}

Screen& Screen::Clear() {
  video::Fill(area_.cells, {});
  return *this;
}

Screen& Screen::ClearToEol() {
  return FillChars(GetX(), GetY(), area_.cells.width - GetX(), pen_.attr, ' ');
}

Screen& Screen::FillChars(int x, int y, int count, uint8_t attr, uint8_t character) {
  video::Fill(OnScreen(x, y, count, 1), {character, attr});
  return *this;
}

Screen& Screen::FillAttr(int x, int y, int width, int height, uint8_t attr) {
  if (width >= 2 && height >= 2) video::Recolour(OnScreen(x, y, width, height), attr);
  return *this;
}

Screen& Screen::ScrollDown(int x, int y, int width, int height) {
  if (width >= 2) video::ScrollDown(OnScreen(x, y, width, height));
  return *this;
}

Screen& Screen::ScrollUp(int x, int y, int width, int height) {
  if (width >= 2) video::ScrollUp(OnScreen(x, y, width, height));
  return *this;
}

Screen& Screen::Shadow(int x, int y, int width, int height) {
  video::DrawShadow(OnScreen(x, y, width, height));
  return *this;
}

Screen& Screen::PutCells(int x, int y, std::string_view text, uint8_t attr) {
  for (uint8_t character : text) video::PutCell(Left() + x++, Top() + y, {character, attr});
  return *this;
}

Screen& Screen::PutMarked(int x, int y, std::string_view text, uint8_t attr, uint8_t hot_attr) {
  const video::Rect endless_row = OnScreen(x, y, std::numeric_limits<int16_t>::max(), 1);
  video::Pen pen{endless_row.col, endless_row.row, attr, hot_attr, /*scrolls=*/false};
  video::WriteText(pen, {endless_row, 0, attr}, text, video::Tilde::kMarksOrQuotes);
  return *this;
}

Screen& Screen::SetCursor(int x, int y) {
  video::PlaceCursor(Left() + x, Top() + y);
  return *this;
}

AppScreen::AppScreen() {
  pen_.marked_attr = UiStyle.hot_attr;
  video::OpenDisplay();
  kbd::Open();
  kbd::UseAltKeys();
  MouseInit();
}

AppScreen::~AppScreen() {
  MouseDone();
  video::CloseDisplay();
}

Window::Window(video::Rect frame, uint8_t attr, std::string_view title)
    : base_attr_(attr), covered_(frame) {
  const bool shadowed = UiStyle.shadows && frame.right() + kShadowColumns < kColumns &&
                        frame.bottom() + kShadowRows < ScreenRows();
  if (shadowed) {
    covered_.width += kShadowColumns;
    covered_.height += kShadowRows;
  }
  background_ = video::Save(covered_);

  video::DrawFrame(frame, attr);
  if (shadowed) {
    Shadow(frame.right() + 1, frame.row + kShadowRows, kShadowColumns, frame.height);
    Shadow(frame.col + kShadowColumns, frame.bottom() + 1, frame.width, kShadowRows);
  }

  const video::Rect interior{frame.col + 1, frame.row + 1, frame.width - 2, frame.height - 2};
  area_ = {interior, interior.width - 1, attr};
  pen_ = {interior.col, interior.row, attr, UiStyle.hot_attr};
  PutMarked(1, -1, title.substr(0, std::max(Width(), 0)), attr, UiStyle.hot_attr);
}

Window::~Window() { video::Restore(covered_, background_); }

Screen& Window::Clear() {
  video::Fill(area_.cells, {' ', base_attr_});
  return *this;
}

video::Rect FrameAt(const Screen& parent, int x, int y, int width, int height) {
  return MovedInside({parent.Left() + x, parent.Top() + y, width, height}, kColumns,
                     parent.ScreenRows());
}

video::Rect CentredFrame(const Screen& parent, int width, int height) {
  const int col = parent.Left() + parent.Width() / 2 - width / 2;
  const int row = parent.Top() + parent.Height() / 2 - height / 2;
  return MovedInside({col, row, width, height}, kColumns - 1, parent.ScreenRows());
}

std::unique_ptr<Window> OpenWindow(const Screen& parent, int x, int y, int width, int height,
                                   uint8_t attr, std::string_view title) {
  return std::make_unique<Window>(FrameAt(parent, x, y, width, height), attr, title);
}

std::unique_ptr<Window> OpenCentredWindow(const Screen& parent, int width, int height, uint8_t attr,
                                          std::string_view title) {
  return std::make_unique<Window>(CentredFrame(parent, width, height), attr, title);
}

void SetStatusScreen(Screen* screen) { status_screen = screen; }

Screen* StatusScreen() { return status_screen; }

void ShowStatusLine(std::string_view text) {
  if (!status_screen) return;
  const int row = status_screen->Height() - 1;
  status_screen->FillChars(0, row, kColumns, UiStyle.status_attr, ' ')
      .PutMarked(0, row, text, UiStyle.status_attr, UiStyle.hot_attr);
}

}  // namespace ui

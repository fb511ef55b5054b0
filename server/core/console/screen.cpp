/*
 * Turns positions within the screen or a window into absolute cells for the video layer. The
 * writing methods ask the virtual Area() for their bounds, so the same code serves both, while the
 * pen itself holds absolute positions. Both window constructors choose a frame that fits and leave
 * the drawing to Place.
 */
#include "server/core/console/screen.h"

#include <algorithm>

#include "server/core/config/server_config.h"
#include "server/core/memory.h"

namespace {

// A centred window that would begin this close to the edge begins at the edge.
int Centred(int origin, int room, int size) {
  // In a room of 80 from 0, a size of 76 begins at 2, and one of 78 would begin at 1 and so begins
  // at 0.
  const int start = origin + room / 2 - size / 2;
  return start < 2 ? 0 : start;
}

}  // namespace

ConsoleScreen::ConsoleScreen() { pen_.marked_attr = Config.col[kHotKeyColour]; }

ConsoleScreen& ConsoleScreen::Write(std::string_view text) {
  video::WriteText(pen_, Area(), text, video::Tilde::kMarks);
  return *this;
}

ConsoleScreen& ConsoleScreen::WritePlain(std::string_view text) {
  // Past the right edge the room is zero, not negative, which substr would take as a huge length.
  const int room = std::max(Area().cells.width - CursorCol(), 0);
  for (uint8_t ch : text.substr(0, room)) video::PutCell(pen_.col++, pen_.row, {ch, pen_.attr});
  return *this;
}

ConsoleScreen& ConsoleScreen::Manip(char code) {
  video::Manip(pen_, code);
  return *this;
}

ConsoleScreen& ConsoleScreen::SetAttr(uint8_t attr) {
  pen_.attr = attr;
  return *this;
}

ConsoleScreen& ConsoleScreen::SetCursor(int col, int row) {
  // No bounds are checked: Place uses row -1 to reach the frame.
  pen_.col = OriginCol() + col;
  pen_.row = OriginRow() + row;
  return *this;
}

// The cursor stays where it was.
void ConsoleScreen::Clear() { video::Fill(Area().cells, {' ', Area().scroll_attr}); }

void ConsoleScreen::FillRun(int col, int row, int count, uint8_t attr, uint8_t ch) {
  video::Fill({OriginCol() + col, OriginRow() + row, count, 1}, {ch, attr});
}

void ConsoleScreen::PlaceCursor(int col, int row) {
  video::PlaceCursor(OriginCol() + col, OriginRow() + row);
}

void RootScreen::SetScreenLines() {
  // A display already out of its normal mode is left alone.
  if (video::Rows() == video::kNormalRows) video::SetRows(video::MostRows());
}

void RootScreen::RestoreScreenMode() { video::SetRows(video::kNormalRows); }

ConsoleWindow::ConsoleWindow(const ConsoleScreen& parent, int x, int y, int width, int height,
                             uint8_t attr, std::string_view title) {
  Place({std::min(parent.OriginCol() + x, video::kColumns - width),
         std::min(parent.OriginRow() + y, video::Rows() - height), width, height},
        attr, title);
}

ConsoleWindow::ConsoleWindow(const ConsoleScreen& parent, int width, int height, uint8_t attr,
                             std::string_view title) {
  const int col = Centred(parent.OriginCol(), parent.Width(), width);
  const int row = Centred(parent.OriginRow(), parent.Height(), height);
  // The outer max serves a window of full width, for which the limit would be -1.
  Place({std::max(std::min(col, video::kColumns - 1 - width), 0),
         std::min(row, video::Rows() - height), width, height},
        attr, title);
}

void ConsoleWindow::Place(video::Rect frame, uint8_t attr, std::string_view title) {
  video::DrawFrame(frame, attr);
  // Must be set before the cursor moves, because SetCursor takes its origin from here.
  inside_ = {frame.col + 1, frame.row + 1, frame.width - 2, frame.height - 2};
  SetAttr(attr).SetCursor(1, -1).Write(title).SetCursor(0, 0);
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers must test for it.
void* ConsoleWindow::operator new(size_t size) noexcept { return FarAlloc(size); }

void ConsoleWindow::operator delete(void* window) { FarFree(window); }

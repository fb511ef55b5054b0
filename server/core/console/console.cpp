/*
 * Draws the text-mode console as title, page and log windows stacked on one screen and keeps it up
 * to date. OpenConsole builds the windows and sets ConsoleOpen, which the functions called from
 * outside test before they draw, so nothing is drawn while the console is closed. Keys reach
 * ConsoleKey, which turns or scrolls the page; current_page and scroll_positions then tell
 * DrawPage what to show. ConsoleRefresh does the server's once-a-second chores as well as the
 * redrawing.
 */
#include "server/core/console/console.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "base/format.h"
#include "server/core/clock.h"
#include "server/core/console/pages.h"
#include "server/core/console/watchdog.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/log.h"
#include "server/core/program.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/boards/board.h"
#include "server/userdb/initdb.h"

namespace {

// The windows share the rows of their frames.
constexpr int kPageTop = 4;
constexpr int kLogTop = 16;
constexpr uint8_t kLeftJoint = 0xC3;
constexpr uint8_t kRightJoint = 0xB4;

constexpr uint8_t kVgaLogWraps = 2;

// DrawTitle turns an index here into a Page, so the titles must stand in the order of that
// enumeration.
constexpr std::string_view kPageTitles[] = {" ~Users ",   " ~Status ",  " ~Devices ",
                                            " ~Engines ", " ~Network ", " ~Help "};
constexpr int kPageCount = std::size(kPageTitles);

RootScreen screen;
std::unique_ptr<ConsoleWindow> title_window, page_window, log_window;

Page current_page = Page::kUsers;
// Each page keeps its own position, so leaving a page and coming back shows the same rows.
// Positions count from 1.
std::array<int, kPageCount> scroll_positions = {1, 1, 1, 1, 1, 1};
uint32_t last_refresh = 0;  // ServerTime

uint8_t Colour(ConsoleColour colour) { return Config.col[colour]; }

int& ScrollPosition() { return scroll_positions[static_cast<int>(current_page)]; }

void DrawSeparator(int row) {
  video::PutCell(0, row, {kLeftJoint, Colour(kNormalColour)});
  video::PutCell(video::kColumns - 1, row, {kRightJoint, Colour(kNormalColour)});
}

void DrawDebugLine() {
  // The line is drawn over first, which also wipes the figures once debugging goes back to 0.
  screen.FillRun(1, 0, video::kColumns - 2, Colour(kNormalColour), video::kHorizontalLine);
  if (!Config.deb) return;
  const CacheFigures cache = GetCacheFigures();
  screen.SetAttr(Colour(kNormalColour)).SetCursor(2, 0);
  screen.WritePlain(Format("UF=%d CL=%d CF=%d CH=%d CFH=%d FTP=%d   ", FreeHandles,
                           cache.least_recent_slot, cache.most_recent_slot, cache.handle_mark,
                           cache.kept_open, TaskStart));
}

void DrawTitle() {
  ConsoleWindow& title = *title_window;
  title.SetAttr(Colour(kNormalColour)).Clear();
  title.SetCursor(17, 0).WritePlain(Format("%02d-%3s-%04d  %02u:%02u:%02u ", DateNow.day,
                                           MonthName(DateNow.month), DateNow.year, TimeNow.hour,
                                           TimeNow.minute, TimeNow.second));
  title.SetCursor(1, 0).WritePlain(Config.svn);
  title.Manip('f').Write(Format("%s %s", kProductTitle, kVersionText));
  title.Manip('D').Manip('f').Write("Network fax server");

  title.SetCursor(1, 2);
  for (int page = 0; page < kPageCount; ++page) {
    title.SetAttr(Colour(Page{page} == current_page ? kHighlightColour : kNormalColour));
    title.Write(kPageTitles[page]);
  }
  if (ShutdownState != kRunning) {
    title.SetAttr(Colour(kHighlightColour)).Manip('f').Write(" Server shutting down ");
  }
  DrawDebugLine();
}

void DrawPage() {
  ConsoleWindow& window = *page_window;
  window.Clear();
  switch (current_page) {
    case Page::kUsers:
      return DrawUsersPage(window, ScrollPosition());
    case Page::kStatus:
      return DrawStatusPage(window);
    case Page::kDevices:
      return DrawDevicesPage(window, ScrollPosition());
    case Page::kEngines:
      return DrawEnginesPage(window);
    case Page::kNetwork:
      return StartNetworkPage(window);
    case Page::kHelp:
      return DrawHelpPage(window);
  }
}

void Redraw() {
  DrawTitle();
  // DrawPage would clear the network page and start it again, so here a bar is added to it
  // instead. The help page is left as it stands.
  if (current_page == Page::kNetwork) {
    AddNetworkBar(*page_window);
  } else if (current_page != Page::kHelp) {
    DrawPage();
  }
}

void TurnPage(int by) {
  // Adding kPageCount keeps the remainder from going negative: from page 0 a step of -1 gives (0 -
  // 1 + 6) % 6 = 5, the last page.
  ConsolePage(Page{(static_cast<int>(current_page) + by + kPageCount) % kPageCount});
}

void Scroll(int screenfuls) {
  if (current_page != Page::kUsers && current_page != Page::kDevices) return;
  const bool users = current_page == Page::kUsers;
  const int rows = users ? kUserRows : kDeviceRows;
  // With 30 entries and 10 rows the last position is 21, which shows entries 21 to 30. The max
  // holds it at 1 for a list shorter than a screenful, as std::clamp needs a lower bound no higher
  // than the upper.
  const int last = std::max((users ? kMaxSessions : BoardCount) - rows + 1, 1);
  ScrollPosition() = std::clamp(ScrollPosition() + screenfuls * rows, 1, last);
  ConsolePage(current_page);
}

// Shows where a log that wraps is writing.
void BlankAhead(ConsoleWindow& window) {
  const int col = window.CursorCol(), row = window.CursorRow(), width = window.Width() + 1;
  window.FillRun(col, row, width - col, Colour(kNormalColour), ' ');
  if (row < window.Height()) window.FillRun(0, row + 1, width, Colour(kNormalColour), ' ');
}

}  // namespace

bool OpenConsole() {
  if (Config.vga) screen.SetScreenLines();
  screen.Clear();
  const auto window = [](int top, int bottom) {
    return std::unique_ptr<ConsoleWindow>(new ConsoleWindow(
        screen, 0, top, video::kColumns, bottom - top + 1, Colour(kNormalColour)));
  };
  // Asked after the mode is set, so that the log window gets the extra rows of a taller screen.
  const int last_row = video::Rows() - 1;
  title_window = window(0, kPageTop);
  page_window = window(kPageTop, kLogTop);
  log_window = window(kLogTop, last_row);
  if (!title_window || !page_window || !log_window) return false;

  page_window->SetScrolling(false);
  DrawSeparator(kPageTop);
  DrawSeparator(kLogTop);
  screen.SetAttr(Colour(kHotKeyColour)).SetCursor(65, last_row).Write(" F1=Help ");
  // Rows count from 0, so this is one below the last and keeps the cursor out of sight.
  screen.PlaceCursor(0, video::Rows());
  DrawTitle();
  video::OpenDisplay();
  return ConsoleOpen = true;
}

void CloseConsole() {
  // Cleared before the windows go, as the drawing functions use them without a further test once
  // this is set.
  ConsoleOpen = false;
  video::CloseDisplay();
  if (Config.vga) screen.RestoreScreenMode();
  screen.PlaceCursor(0, video::Rows() - 1);
  title_window.reset();
  page_window.reset();
  log_window.reset();
}

void ConsolePage(Page page) {
  current_page = page;
  if (!ConsoleOpen) return;
  DrawTitle();
  DrawPage();
}

void ConsoleKey(kbd::Key key) {
  constexpr int kAllTheWay = kMaxBoards;
  switch (key) {
    case kbd::kShiftTab:
    case kbd::kLeft:
      return TurnPage(-1);
    case kbd::kTab:
    case kbd::kRight:
      return TurnPage(1);
    case kbd::kF1:
    case kbd::kF10:
      return ConsolePage(Page::kHelp);
    case kbd::kHome:
      return Scroll(-kAllTheWay);
    case kbd::kEnd:
      return Scroll(kAllTheWay);
    case kbd::kUp:
    case kbd::kPageUp:
      return Scroll(-1);
    case kbd::kDown:
    case kbd::kPageDown:
      return Scroll(1);
  }
}

void RedrawTitle() {
  if (ConsoleOpen) DrawTitle();
}

void RedrawPage() { ConsolePage(current_page); }

void ConsoleRefresh() {
  const uint32_t now = SecondsSince1970(DateNow, TimeNow);
  // Calls within the same second end here. An unequal time is enough, so the chores go on after
  // the clock is set back.
  if (now == std::exchange(last_refresh, now)) return;
  // The sum is cut to 16 bits, so 65535 would go on to 0 and is raised to 1 instead.
  IdleCount = std::max<uint16_t>(IdleCount + 1, 1);
  DropSilentSessions();
  FlushQueue();
  if (Config.bdd) {
    if (Config.deb > 1) Log("DBUpdate bdd=%d", Config.bdd);
    SyncTables();
  }
  Idleconvert();
  if (ConsoleOpen) Redraw();
}

void WriteLogWindow(std::string_view text, ConsoleColour colour) {
  if (!ConsoleOpen) return;
  ConsoleWindow& window = *log_window;
  const bool wraps = Config.vga == kVgaLogWraps;
  if (text.starts_with('\n')) {
    // The new row is in the normal colour, whatever is written on it.
    text.remove_prefix(1);
    if (wraps && window.CursorRow() >= window.Height()) {
      window.SetCursor(0, 0);
    } else {
      window.Write("\n");
    }
  }
  // The normal colour is put back so that the line break of the next message is written in it.
  window.SetAttr(Colour(colour)).Write(text).SetAttr(Colour(kNormalColour));
  if (wraps) BlankAhead(window);
}

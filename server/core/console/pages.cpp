/*
 * Builds the text of the console's pages from the server's live globals and puts it in a window.
 * Small functions turn a counter, a queue or an engine's state into a Value, and Show writes it at
 * a cell in the colour its warning flag asks for. The network page keeps state between calls:
 * StartNetworkPage zeroes the packet count and notes the time, and AddNetworkBar then turns what
 * has been counted since into one bar.
 */
#include "server/core/console/pages.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/format.h"
#include "platform/pc/file.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/cache_memory.h"
#include "server/core/memory.h"
#include "server/core/pcl_job.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/server_info.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/archive.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/gammafax/gfax_interface.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "server/faxdoc/print/print_engine.h"
#include "server/transport/xp.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/users.h"

namespace {

constexpr char kArrow[] = "\x1A";
constexpr uint8_t kFullBlock = 0xDB;

// Where each page's values begin.
constexpr int kStatusColumn = 30;
constexpr int kDevicesColumn = 11;
constexpr int kEnginesColumn = 14;

struct Value {
  std::string text;
  bool warning = false;
};

// WritePlain takes the text as it is, so a "~" in a user's name is shown and marks no hot key. The
// normal colour is put back so that a warning does not tint what is written next.
void Show(ConsoleWindow& window, int col, int row, const Value& value) {
  window.SetAttr(Config.col[value.warning ? kHighlightColour : kNormalColour]);
  window.SetCursor(col, row).WritePlain(value.text).SetAttr(Config.col[kNormalColour]);
}

// ---- Users

const char* RightsWord(uint16_t rights) {
  constexpr uint16_t kAdminRights =
      kRightSeeAll | kRightSupervisor | kRightAbortAny | kRightEditPhoneBook;
  constexpr uint16_t kRouterRights =
      kRightSeeServer | kRightManageOthers | kRightEmptyQueues | kRightPrivateLibrary;
  // One right out of a group is enough, and the admin group is tested first.
  return rights & kAdminRights ? "Admin " : rights & kRouterRights ? "Router" : "User  ";
}

std::string UserRow(int slot) {
  const SessionRec& s = Sessions[slot];
  if (Config.deb) {
    return Format(" %04u %03d %05u %02x %03u %04x %04x %02u %08x %08x %04x %02u", s.Mailbox, slot,
                  s.Packets, s.LastFunc, s.UploadCount, s.UploadEvent, s.BoardEvent, s.BoardNo,
                  s.OutBoard, s.InBoard, s.Rights, s.WatchdogSecs);
  }
  // Mailbox 0 marks a free slot. The debug row above comes before this test, so it shows free
  // slots as raw fields too.
  if (s.Mailbox == 0) return Format("%03d:    Not in use", slot);
  return Format("%03d:    %-20.20s    %04u   %05u  %s", slot, UserName(s.Mailbox).c_str(),
                s.Mailbox, s.Packets, RightsWord(s.Rights));
}

// ---- Status

Value Moment(DosDate date, DosTime time) {
  return {Format("%02u-%s-%04u  %02d:%02d:%02d", date.day, MonthName(date.month), date.year,
                 time.hour, time.minute, time.second)};
}

// With kSesConsole set, the transport is asked for its free sessions at each redraw; otherwise the
// number found at start is shown, which does not fall as sessions open.
Value SessionsInUse() {
  const int available = Config.ses & kSesConsole
                            ? XP_Available()
                            : ServerStatistics().transport_sessions_at_start.get();
  return {Format("%d of %d (%d available by network)", OpenSessions, kMaxSessions, available),
          OpenSessions >= kMaxSessions || available <= 1};
}

Value ConventionalMemory() {
  const int32_t free = HiCoreLeft();
  // The test is on bytes and the text is rounded down: one byte under 36 K shows as 35 K and
  // warns, exactly 36 K does not. A running PCL conversion silences the warning.
  return {Format("%d K", free / kKilobyte), free < 36 * kKilobyte && !PclRunning};
}

Value SwapMemory() {
  const CacheMemory memory = CacheMemInfo();
  // Having no such memory is no shortage, so this returns without a warning.
  if (memory.kind == CacheMemory::kNone) return {"No EMS/XMS memory"};
  return {Format("%d K of %d K (%s)", memory.free / kKilobyte, memory.total / kKilobyte,
                 memory.kind == CacheMemory::kEms ? "EMS" : "XMS"),
          memory.free < 16 * kKilobyte && !PclRunning};
}

Value DiskSpace() {
  const auto disk = dos::GetDiskSpace(ServerDir[0]).value_or(dos::DiskSpace{});
  return {Format("%u K of %u K", disk.free_kb, disk.total_kb)};
}

// ---- Devices

std::string StatusWord(int16_t status) {
  static constexpr const char* kWords[] = {"Completed", "Waiting",   "Dialed",
                                           "Sending",   "Receiving", "Cancelled"};
  // Errors are shown by magnitude: -18 gives "Error 0012". Negation is done in int, so even -32768
  // does not overflow.
  if (status < 0) return Format("Error %4.4X", -status);
  return status <= kStatusAborted ? kWords[status] : Format("Stat  %4.4X", status);
}

Value DeviceState(int board) {
  ControlFile sending{};
  // A board that has an event but gives no status shows a highlighted "Idle". When it does give
  // one, the whole Value is replaced, and the warning goes with it.
  Value state{"Idle", Boards[board].event != 0};
  if (BoardStatus(board, BytesOf(sending))) {
    state = {Format("%-10.10s %.15s%s%.20s@ %.15s", StatusWord(sending.status).c_str(),
                    sending.from_name.str().c_str(), kArrow, sending.to_name.str().c_str(),
                    sending.destination.str().c_str())};
  }
  const ChannelReading raw = LastChannelReading(board);
  if (Config.deb) state.text.insert(0, Format("%04x %d  ", raw.flags, raw.phase));
  return state;
}

Value LagAverage(const char* period, SendLag lag) {
  // With nothing counted the average is zero instead of a division by zero. The remainder is
  // dropped: 1199 seconds over 4 sendings give 299, shown as 00:04:59 and not yet a warning; 1200
  // give 300 and warn.
  const uint32_t seconds = lag.count ? lag.seconds / lag.count : 0;
  const DosTime average = TimeOf(seconds);
  return {Format("Lag average: %-13s %02d:%02d:%02d (n=%u)", period, average.hour, average.minute,
                 average.second, lag.count),
          seconds >= 5 * kSecondsPerMinute};
}

// ---- Engines

std::string Progress(EventId e, int attachment, int percent) {
  return Format("Event#%u, Attachment#%u, Owner#%u, %u%% done", e, attachment, EvOwner[e], percent);
}

std::string ArchiverState() {
  if (ArchiverBusy) return Progress(ArchiveEvent, ArchiveAttachment, ArchivePercentDone());
  // ArchiveEvent outlives the busy flag until the next archive turn finishes the event, hence this
  // state in between.
  return ArchiveEvent ? "Starting/stopping" : "Idle";
}

std::string ConverterState() {
  if (PclJob && PclRunning) return Progress(PclJob, PclAttach, PclPercentDone());
  // A job that is chosen but not running counts as halted only once shutdown has begun; before
  // that it shows as idle.
  return PclJob && ShutdownState != kRunning ? "Halted" : "Idle";
}

std::string PrinterState() {
  if (PrintState != kPrintIdle) return Progress(PrintEvent, PrintAttach, PrintPercentDone());
  // Nothing new is scheduled for printing once shutdown begins, so a queue left then is halted
  // too. An empty queue is idle unless the printer itself was halted.
  return PrinterHalted || (PrintQueue && ShutdownState != kRunning) ? "Halted" : "Idle";
}

// Callers pass the rows and pages still left, so the "Current" pair counts down.
std::string ImageConverterState(uint16_t waiting, bool busy, uint16_t rows, uint16_t pages) {
  return Format("Queued: %d tasks   ", waiting) +
         (busy ? Format("Current: %d/%d", rows, pages) : "Idle");
}

// ---- Network

constexpr int kGraphRows = 10;
constexpr int kFullBar = 70;
// Leaves room for the five-digit rate and a blank before the bar.
constexpr int kBarColumn = 6;

// Grows when a rate exceeds the scale and is not reset by StartNetworkPage, so the scale lasts
// from one visit to the next.
int packets_per_cell = 1;
int graph_row = 0;
uint32_t counted_since = 0;

}  // namespace

void DrawUsersPage(ConsoleWindow& window, int first) {
  Show(window, 1, 0,
       {Config.deb ? " MBox Ses  Pkts Op  Up UpEv Curr Br SBrd RBrd  Acc"
                   : "Session Username             Mailbox Packets  Access rights"});
  // Slots run up to and including kMaxSessions; near the end fewer rows are drawn. Row 0 holds the
  // heading, hence row + 1.
  for (int row = 0; row < kUserRows && first + row <= kMaxSessions; ++row) {
    Show(window, 1, row + 1, {UserRow(first + row)});
  }
}

void DrawStatusPage(ConsoleWindow& window) {
  const auto privacy = [](bool is_public) { return is_public ? "Public" : "Private"; };
  const int users = UserCount();
  const int entries = PhonebookCount();
  // The order here is the order on the screen. Phone book and events warn some way before they are
  // full, mailboxes only when they are.
  const std::pair<const char*, Value> rows[] = {
      {"Server up since:", Moment(StartDate, StartTime)},
      {"Date/time now:", Moment(DateNow, TimeNow)},
      {"Mailboxes in use:", {Format("%d of %d", users, kMaxUsers), users >= kMaxUsers}},
      {"Phonebook entries in use:", {Format("%d of 32000", entries), entries > 30000}},
      {"Sessions in use:", SessionsInUse()},
      {"Events in use:", {Format("%d of %d", QueueCount, kMaxEvent), QueueCount > 1920}},
      {"Free conventional memory:", ConventionalMemory()},
      {"Free EMS/XMS memory:", SwapMemory()},
      {"Available disk space:", DiskSpace()},
      {"Messages waiting/received:",
       {Format("%d / %d", CtrlFiles.members[kTaskQueue], CtrlFiles.members[kReceiveQueue])}},
      {"Incoming faxes/files:", {Format("%s / %s", privacy(Config.fpf), privacy(Config.xpf))}},
  };
  for (int row = 0; const auto& [label, value] : rows) {
    Show(window, 1, row, {label});
    // The row advances here, after the label and its value have both used it.
    Show(window, kStatusColumn, row++, value);
  }
}

void DrawDevicesPage(ConsoleWindow& window, int first) {
  for (int row = 0; row < kDeviceRows && first + row <= BoardCount; ++row) {
    Show(window, 0, row, {Format("Device %02d:", first + row)});
    Show(window, kDevicesColumn, row, DeviceState(first + row));
  }
  // The averages keep their place below the list, after one blank row, however few boards there
  // are.
  Show(window, 0, kDeviceRows + 1, LagAverage("since startup", LagSinceStart));
  Show(window, 0, kDeviceRows + 2, LagAverage("last hour", LagLastHour));
}

void DrawEnginesPage(ConsoleWindow& window) {
  // An empty pair leaves a blank row, and an empty label sets a second line under the engine
  // above. The one archiver serves both archiving and library fetches, so their queues are added.
  const std::pair<std::string, std::string> rows[] = {
      {"Archive:", ArchiverState()},
      {"", Format("Queued: %2d", ArchiveQueue + LibraryQueue)},
      {},
      {"PCL Convert:", ConverterState()},
      {"", Format("Queued: %d (Held: %d)", PclQueued, PclHeld)},
      {},
      {"Print:", PrinterState()},
      {"", Format("Queued: %d", PrintQueue)},
      {},
      {Format("DCX%s TIFF:", kArrow),
       ImageConverterState(D2TWaiting, D2TBusy, D2TRowsLeft, D2TPagesLeft)},
      {Format("TIFF%s DCX:", kArrow),
       ImageConverterState(T2DWaiting, T2DBusy, T2DRowsLeft, T2DPagesLeft)},
  };
  for (int row = 0; const auto& [label, value] : rows) {
    Show(window, 1, row, {label});
    Show(window, kEnginesColumn, row++, {value});
  }
}

void DrawHelpPage(ConsoleWindow& window) {
  const auto text = dos::ReadTextFile("TALVEX.HLP");
  // Write, not WritePlain, so the help file can mark hot keys with "~".
  window.SetCursor(0, 0).Write(text ? dos::WithCrLf(TrimRight(*text))
                                    : "Help text file TALVEX.HLP not found");
}

void StartNetworkPage(ConsoleWindow& window) {
  Show(window, 1, 0, {"Network traffic (packets per second)"});
  // Packets counted before the page was opened must not swell the first bar.
  PacketCount = graph_row = 0;
  counted_since = ServerTime();
}

void AddNetworkBar(ConsoleWindow& window) {
  const uint32_t now = ServerTime();
  // At least one second, so two calls within a second do not divide by zero; a clock set back
  // gives a negative difference, which also becomes 1.
  const int seconds = std::max<int32_t>(now - std::exchange(counted_since, now), 1);
  const int rate = std::exchange(PacketCount, 0) / seconds;
  // The scale grows by one step per bar. At scale 1, a rate of 150 exceeds 70 and makes it 2; the
  // bar would be 75 cells and is cut to 71. The next such bar exceeds 140, makes it 3 and takes 50
  // cells.
  if (rate > kFullBar * packets_per_cell) ++packets_per_cell;
  // Rows run from 1 to 10 and then start again at 1, over the oldest bar.
  graph_row = graph_row % kGraphRows + 1;

  const uint8_t normal = Config.col[kNormalColour];
  // Wipes the old bar first, since the new one may be shorter. Width() is one less than the cells
  // in a row.
  window.FillRun(0, graph_row, window.Width() + 1, normal, ' ');
  window.FillRun(kBarColumn, graph_row, std::min(rate / packets_per_cell, kFullBar + 1), normal,
                 kFullBlock);
  Show(window, 0, graph_row, {Format("%5u", rate)});
  // Bars drawn earlier keep the scale they were drawn at; this legend holds for the newest.
  Show(window, 65, 0, {Format("100%% = %u", kFullBar * packets_per_cell)});
}

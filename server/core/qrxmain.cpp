#include "server/core/qrxmain.h"

#include <utility>
#include <vector>

#include "platform/pc/host.h"
#include "platform/pc/poll.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/console/console.h"
#include "server/core/critical_error.h"
#include "server/core/engines.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/file_layer.h"
#include "server/core/log.h"
#include "server/core/pcl_job.h"
#include "server/core/program.h"
#include "server/core/requests/dispatch.h"
#include "server/core/startup/init.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/cover_sheet.h"
#include "server/faxdoc/gammafax/gfax_link.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "server/faxdoc/print/print_engine.h"
#include "server/transport/xp.h"

namespace {

constexpr int kPacketsPerTurn = 4;
constexpr uint32_t kShutdownGraceSeconds = 90;
constexpr uint32_t kSecondsBetweenAutomaticSteps = 600;
// The console is redrawn once in this many seconds, and the driver's turn comes halfway between.
constexpr int kRefreshSeconds = 4;

uint32_t ShutdownDeadline = 0;  // 0 until the server first has nothing left to finish
uint8_t BoardPollCountdown = 0;
uint32_t last_tick = 0;  // ServerTime
bool has_work = true;    // other than packets, as the last turn found

void HandleCriticalErrors() {
  if (CritErrReport.errors == 0) return;
  const bool failed = CritErrReport.failures != 0;
  ReportCritErr();
  if ((Config.hrm & kHrmShutDownOnError) && ShutdownState == kRunning) AdvanceShutdown();
  if (failed && (Config.hrm & kHrmShutDownOnFailure) && ShutdownState == kRunning)
    AdvanceShutdown();
  if (failed && (Config.hrm & kHrmStopOnFailure) && ShutdownState != kStopNow) AdvanceShutdown();
  CritErrReport.errors = CritErrReport.failures = 0;
}

void NewHour() {
  LagLastHour = std::exchange(LagThisHour, {});
  if (Config.deb) LogMessage("!Warning: server runs significantly slower in Debug mode");
}

void NewSecond() {
  if (TimeNow.second % kRefreshSeconds == 0) ConsoleRefresh();
  if (TimeNow.second % kRefreshSeconds == kRefreshSeconds / 2) GFaxYield();
  // The counts decide whether a scheduler looks at all, so one that has slipped must not last.
  if (!EnginesHaveWork()) RecountWaitingWork();
  if (IdleCount != 0 || BoardPollCountdown == 0) {
    BoardPollCountdown = Config.bsc;
    BoardPoll();
  } else {
    --BoardPollCountdown;
  }
}

// A server without work is on its way to sleep, and asks the network there.
bool ServePackets() {
  if (!ServeNextPacket(true, has_work)) return false;
  for (int served = 1; served < kPacketsPerTurn && ServeNextPacket(false, has_work); ++served) {
  }
  return true;
}

bool PrinterAndBoardsIdle() {
  return PrintState == kPrintIdle && SheetEvent == 0 && IdleBoardCount() == BoardCount + 1;
}

void ShutDownWhenDue() {
  if (ShutdownState == kRunning && ServerTime() >= ShutTime) {
    AdvanceShutdown();
    ShutTime += kSecondsBetweenAutomaticSteps;
  }
  if (ShutdownState == kShuttingDown && ServerTime() >= ShutTime && PrinterAndBoardsIdle()) {
    AdvanceShutdown();
  }
}

void StopWhenFinished() {
  if (ShutdownState != kShuttingDown) {
    ShutdownDeadline = 0;
    return;
  }
  const bool converting = D2TWaiting || T2DWaiting || (PclJob && PclRunning);
  if (converting || !PrinterAndBoardsIdle()) return;
  if (ShutdownDeadline == 0) {
    ShutdownDeadline = ServerTime() + kShutdownGraceSeconds;
  } else if (ServerTime() > ShutdownDeadline) {
    ShutdownDeadline = 0;
    ShutdownState = kStopNow;
  }
}

}  // namespace

void ClockTick() {
  const uint32_t now = ServerTime();
  const uint32_t before = std::exchange(last_tick, now);
  const int32_t new_days = now / kSecondsPerDay - before / kSecondsPerDay;
  if (now != before) ReadClock();
  if (now / kSecondsPerHour != before / kSecondsPerHour) NewHour();
  UptimeBase += new_days * kSecondsPerDay;
  if (new_days != 0 || CleaningInProgress) CleanOldEvents();
  if (now != before) NewSecond();
}

void AdvanceShutdown() {
  ConsoleCommand(kbd::kEsc);
  ConsoleCommand('Y');
}

bool ServeKeys() {
  if (pc::StopRequested() && ShutdownState != kStopNow) {
    StopOnSignal(pc::StopSignal());
  } else if (kbd::Peek()) {
    ConsoleCommand(kbd::Read());
  } else if (RemoteKey) {
    ConsoleCommand(std::exchange(RemoteKey, 0));
  } else {
    return false;
  }
  return true;
}

void SleepUntilDue() {
  constexpr std::chrono::seconds kSecond{1};
  const bool due_already =
      XP_Pending() || kbd::Peek() || RemoteKey || pc::StopRequested() || ServerTime() != last_tick;
  if (!due_already) pc::Poll(kSecond - pc::LocalTime() % kSecond);
}

void MainLoopTurn() {
  RstBrdHook();
  HandleCriticalErrors();
  if (PclJob && ShutdownState == kRunning) ActivatePCL();
  ClockTick();
  const bool served = ServePackets();
  ImageTurn();
  CoverTurn();
  PrintTurn();
  ArchiveTurn();
  const bool keyed = ServeKeys();
  if (!keyed && ShutArmed) ShutDownWhenDue();
  StopWhenFinished();

  has_work = keyed || CleaningInProgress || EnginesHaveWork();
  if (!served && !has_work && ShutdownState != kStopNow) SleepUntilDue();
}

void StartServer(std::span<const std::string> arguments) {
  InstallCritErr();
  Print("%s %s, %s %s\n", kProductTitle, kVersionText, "the network fax server,",
        "by the Talvex team");
  ServerDir = dos::JoinPath(dos::CurrentDir(), "");
  CheckGfaxEnv();
  MakeDeletedDir();
  ServerStartup(arguments);
  last_tick = SecondsSince1970(DateNow, TimeNow);
  UptimeBase = SecondsSince1970(DateNow) - SecondsSince1970(StartDate, StartTime);
  PurgeDeleted();
}

void StopServer() {
  StopEngines();
  ServerShutdown();
  PurgeDeleted();
  RemoveCritErr();
}

int ServerMain(ProgramValues values, int argc, char** argv) {
  Program = values;
  pc::Boot();
  kbd::Open();
  StartServer(std::vector<std::string>(argv + 1, argv + argc));
  while (ShutdownState != kStopNow) MainLoopTurn();
  StopServer();
  return 0;
}

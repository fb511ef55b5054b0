// The operator's commands, and the dialogue that shuts the server down.
#include <algorithm>

#include "base/format.h"
#include "base/text.h"
#include "server/core/clock.h"
#include "server/core/console/console.h"
#include "server/core/engines.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/core/pcl_job.h"
#include "server/core/program.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/print/print_engine.h"
#include "server/transport/xp.h"
#include "server/userdb/initdb.h"
#include "server/userdb/notices.h"
#include "server/userdb/users.h"

namespace {

constexpr int kHighestDebugLevel = 2;

// While this is set, ConsoleCommand hands each key to TakeAnswer and runs no command from the
// table.
bool awaiting_confirmation = false;

// The question depends on how far the shutdown has gone: from kRunning it offers an orderly one,
// from kShuttingDown an immediate stop. At kStopNow nothing is left to ask, so the flag stays off
// and the next key is a command again.
void AskForShutdown() {
  awaiting_confirmation = ShutdownState != kStopNow;
  if (!awaiting_confirmation) return;
  LogMessage(ShutdownState == kRunning
                 ? "!Server shutdown: Press Y to initiate or N to cancel"
                 : "!Server emergency shutdown: Press Y to initiate or N to cancel");
}

void BeginShutdown() {
  ShutdownState = kShuttingDown;
  if (PrintState != kPrintIdle) LogMessage("Shutdown when current printing is completed");
  if (PclJob && PclRunning) LogMessage("Shutdown when current conversion completed");
  LogMessage("No longer answering incoming phone calls");
  BoardsAnswerOff();
  NotifyServerStatus("Talvex shut down -- please unload fax drivers");
}

// `cause` names what asked for it when that was not the console's keys.
void StopNow(std::string_view cause = {}) {
  ShutdownState = kStopNow;
  if (cause.empty()) {
    LogMessage("!Immediate server shutdown");
  } else {
    Log("!Immediate server shutdown on %.*s", static_cast<int>(cause.size()), cause.data());
  }
  NotifyServerStatus(Format("%04u-%02u-%02u  %02u:%02u Talvex shutting down IMMEDIATELY",
                            DateNow.year, DateNow.month, DateNow.day, TimeNow.hour,
                            TimeNow.minute));
}

void TakeAnswer(kbd::Key key) {
  // A key other than Y or N puts the same question again, so a stray key neither starts nor
  // cancels anything.
  if (key != 'Y' && key != 'N') return AskForShutdown();
  awaiting_confirmation = false;
  if (key == 'N') {
    // Asking left the state unchanged, so it still tells which of the two shutdowns is being
    // refused.
    LogMessage(ShutdownState == kRunning ? "Shutdown cancelled" : "Emergency shutdown cancelled");
  } else if (ShutdownState == kRunning) {
    BeginShutdown();
  } else {
    StopNow();
  }
  RedrawTitle();
}

// Undoes what BeginShutdown did to the state and the boards, so R also calls off a shutdown
// already under way.
void RestartEngines() {
  LogMessage("!Restarting all engines");
  PrinterHalted = false;
  ShutdownState = kRunning;
  BoardsAnswerOn();
  RedrawTitle();
}

void ShowCache() {
  CheckDiskSpace(0);
  CacheStats();
}

void ShowConverter() {
  Log("PCL converter version=%d (%s)", ConverterVersion, ConverterMessage.c_str());
}

void ShowVersion() {
  Log("%u/%u Users, %u/%u Devices, Debugging %u, XP %s, Version %s", UserCount(), kMaxUsers,
      BoardCount, kMaxBoards, Config.deb, XP_Name, kVersionText);
}

void CycleDebugLevel() {
  // Goes 0, 1, 2 and back to 0; the commands J, T and W work only at 2.
  Config.deb = Config.deb < kHighestDebugLevel ? Config.deb + 1 : 0;
  RedrawPage();
  Log("Debugging level %u", Config.deb);
}

void CycleDatabases() {
  if (PclJob && PclRunning) return LogMessage("!DBcycle NA during PCL");
  LogMessage("!DB shutdown");
  CloseDatabases();
  const int result = OpenDatabases();
  Log("!DBrstrt=%d", result);
  if (result != 0) StopNow();  // nobody can be served without the tables
}

constexpr struct Command {
  kbd::Key key;
  void (*run)();
  int debug_level = 0;  // from which on it works
} kCommands[] = {
    {kbd::kEsc, AskForShutdown},
    {' ', [] { LogMessage(""); }},
    {'?', [] { ConsolePage(Page::kHelp); }},
    {'H', [] { ConsolePage(Page::kHelp); }},
    {'U', [] { ConsolePage(Page::kUsers); }},
    {'S', [] { ConsolePage(Page::kStatus); }},
    {'D', [] { ConsolePage(Page::kDevices); }},
    {'E', [] { ConsolePage(Page::kEngines); }},
    {'N', [] { ConsolePage(Page::kNetwork); }},
    {'C', ShowCache},
    {'F', BoardPoll},
    {'M', MemStats},
    {'P', ShowConverter},
    {'R', RestartEngines},
    {'V', ShowVersion},
    {'X', CycleDebugLevel},
    {'J', CycleDatabases, kHighestDebugLevel},
    {'T', HeapCheck, kHighestDebugLevel},
    {'W', WriteCoreDump, kHighestDebugLevel},
};

}  // namespace

// Goes ahead without the question. From kRunning both steps run, so answering is switched off
// before the immediate stop; from kShuttingDown only the second is left, and at kStopNow a further
// signal just redraws the title.
void StopOnSignal(std::string_view signal) {
  // An open question is dropped, or the next key would be taken as its answer.
  awaiting_confirmation = false;
  if (ShutdownState == kRunning) BeginShutdown();
  if (ShutdownState != kStopNow) StopNow(signal);
  RedrawTitle();
}

void ConsoleCommand(kbd::Key key) {
  // The range is tested on the whole key, so the cast to char meets nothing but the letters a to
  // z.
  if (key >= 'a' && key <= 'z') key = ToUpper(static_cast<char>(key));
  if (awaiting_confirmation) return TakeAnswer(key);
  const auto command = std::ranges::find(kCommands, key, &Command::key);
  if (command == std::end(kCommands)) {
    // Keys outside the table go to ConsoleKey; one that is in it but needs a higher debug level is
    // dropped without a message.
    ConsoleKey(key);
  } else if (Config.deb >= command->debug_level) {
    command->run();
  }
}

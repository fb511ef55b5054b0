/*
 * Brings the server up step by step and takes it down again. Settings and the directory lock come
 * first, then the log, the core tables and the machine tests, and after them databases, events,
 * boards, transport and console. Config and Options carry choices from one step to the next, and
 * StartupReached tells a stop how far start-up came. ServerShutdown saves the queue and the
 * settings before it closes the databases, the transport and the console.
 */
#include "server/core/startup/init.h"

#include <cstdlib>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/file.h"
#include "platform/pc/poll.h"
#include "server/core/clock.h"
#include "server/core/config/config_file.h"
#include "server/core/config/error_map.h"
#include "server/core/config/server_config.h"
#include "server/core/console/console.h"
#include "server/core/critical_error.h"
#include "server/core/events/event_loader.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/failure.h"
#include "server/core/files/cache_memory.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/core/pcl_job.h"
#include "server/core/program.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/destination.h"
#include "server/core/requests/server_info.h"
#include "server/core/startup/machine_tests.h"
#include "server/core/startup/memory_fit.h"
#include "server/core/startup/options.h"
#include "server/core/startup/tasks.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/boards/recorded_outcomes.h"
#include "server/transport/xp.h"
#include "server/userdb/billing.h"
#include "server/userdb/initdb.h"
#include "server/userdb/notices.h"

namespace {

constexpr uint16_t kFatalDiskSpace = 16;
constexpr uint16_t kFatalBilling = 24;
constexpr uint16_t kFatalServerExists = 48;
constexpr uint16_t kFatalCoreTables = 58;
constexpr uint16_t kFatalNoScreen = 64;
constexpr uint16_t kFatalErrorMap = 69;

// Exit codes for failures that have been recorded under a code of their own.
constexpr int kExitDatabaseCreation = 14;
constexpr int kExitDatabaseOpening = 15;
constexpr int kExitTransport = 17;

constexpr uint8_t kEveryMemoryKind = 15;

// The open handle is the lock, not the file's existence: a TALVEX.LCK that a crash left on disk
// does not keep the next server out. ServerShutdown lets go of it last.
dos::File directory_lock;

// For failures from the databases onwards, when cache and core tables exist. It records nothing,
// so the caller must have done so. EMS and XMS blocks outlive a DOS program, which is why the
// cache is freed before the exit.
[[noreturn]] void GiveUpStarting(int exit_code) {
  CloseDatabases();
  FreeCache();
  FreeCoreTables();
  std::exit(exit_code);
}

// What the command line decides is applied after ReadConfig, so that /BW and /FIT win over the
// configuration file.
void ReadSettings(std::span<const std::string> arguments) {
  PresetConfig();
  ParseCommandLine(arguments);
  ReadConfig();
  if (Options.monochrome) Config.bnw = 1;
  SetColourScheme(Config.bnw);
  // InitCache and ChooseSwapKind consult these masks, so /FIT widens them before either runs.
  if (Options.fit) Config.vrm = Config.mem = kEveryMemoryKind;
  if (Config.prt == 0) Config.prs = 0;
  if (Config.arc.empty() || Config.arp == 0) Config.art = 0;
  Config.svn = ToUpper(Config.svn);
  // The number of files that the handle and SHARE tests will demand.
  FreeHandles = Config.fil;
}

// The screen showed them before there was a log; the log keeps them for whoever reads it later.
void LogSettingsComplaints() {
  for (const std::string& line : TakeConfigComplaints()) {
    WriteLogFile(Format("\n%04d-%s-%02d %02d:%02d:%02d %s", DateNow.year, MonthName(DateNow.month),
                        DateNow.day, TimeNow.hour, TimeNow.minute, TimeNow.second, line.c_str()));
  }
}

// The network would turn a second server away too, but only after it had tidied up the first one's
// sends and uploads as the leavings of a crash.
void LockServerDirectory() {
  constexpr char kLockFile[] = "TALVEX.LCK";
  // Fails when the file is there already, which does not matter: the next line needs only that it
  // exists.
  dos::File(dos::CreateNew(kLockFile)).Close();
  directory_lock = dos::File(dos::Open(kLockFile, dos::kRead | dos::kDenyAll));
  // Only a denied access means that another server holds the file.
  if (directory_lock || dos::LastError() != dos::Error::kAccessDenied) return;
  Print("ERROR: Another server is running in %s\n", ServerDir.c_str());
  FatalError(kFatalServerExists, 0);
  std::exit(kExitTransport);
}

void SetUpCoreTables() {
  // The result is 0 on success, otherwise the number of the table that failed, which is recorded
  // as the detail of the error.
  if (const int failed = AllocCoreTables()) {
    Print("ERROR: Could not allocate basic memory #%u\n", failed);
    FatalExit(kFatalCoreTables, failed);
  }
  if (const int result = ReadErrorMap()) {
    Print("ERROR: Couldn't read TALVEX.EMT (%d)\n\r", result);
    FatalExit(kFatalErrorMap, result);
  }
}

// Any key but Y or y counts as no, so a stray key wipes nothing.
bool Confirmed(const char* question) {
  Print("%s", question);
  const kbd::Key answer = kbd::Read();
  Print("\n");
  return answer == 'Y' || answer == 'y';
}

// A refusal clears the option itself, because StartDatabases and StartBoards look at it later.
// Without a USERS.DB there is nothing to lose, and no question is asked.
void ConfirmOptions() {
  if (Options.create_db && dos::Exists(dos::JoinPath(Config.dbu, "USERS.DB"))) {
    Options.create_db = Confirmed("*** About to wipe databases: are you sure?");
  }
  if (Options.wipe) Options.wipe = Confirmed("*** About to wipe all events: are you sure?");
  // Must come before CreateDirectories, which makes directories again, and before RestoreEvents,
  // which would otherwise bring back what is to be wiped.
  if (Options.wipe) WipeAll();
  if (Options.fit) Print("- Fit:%c\n", Options.fit);
  if (Options.test) Print("- Test message will be sent\n");
}

// Handles are tested before CreateDirectories opens as many files, so that a shortage there points
// to SHARE and not to FILES. The heap is checked last, after the cache has been allocated and
// written to.
void TestMachine() {
  CheckDosAndHandles();
  CheckLogoAndWidthFiles();
  CreateDirectories();
  TestFileMove();
  InitCache();
  TestHeap();
}

void StartDatabases() {
  if ((Options.create_db || Options.reindex) && CreateDatabases() != 0) {
    GiveUpStarting(kExitDatabaseCreation);
  }
  if (OpenDatabases() != 0) GiveUpStarting(kExitDatabaseOpening);
}

void StartEvents() {
  RestoreEvents();
  StartupReached = Stage::kEventsRestored;
  if (Config.cld) {
    Print("- Cleaning old events\n");
    CleanOldEvents();
  }
  // Checked after the cleaning, so that the space it frees counts.
  if (!CheckDiskSpace(0)) {
    Print("ERROR: Out of disk space, need at least %u KB.\n", 512);
    FatalUnlessOverridden(kFatalDiskSpace);
  }
}

// Prefers EMS, then extended memory, and falls back to disk when neither is both allowed by
// Config.vrm and present.
SwapKind ChooseSwapKind() {
  if ((Config.vrm & kVrmEms) && HaveEms(0)) return SwapKind::kEms;
  return (Config.vrm & kVrmExtended) && HaveXms() ? SwapKind::kExtended : SwapKind::kDisk;
}

void StartTransport() {
  Print("- Starting transport layer\n");
  if (!XP_Init(Config.svn, Config.buf)) {
    Print("Terminating.\n");
    GiveUpStarting(kExitTransport);
  }
  // Set only once XP_Init has succeeded, so that a stop during it still sees kBoardsStarted.
  StartupReached = Stage::kTransportStarted;
}

void StartConverter() {
  BuildPclArgs();
  Print("- Testing PCL converter\n");
  ConverterVersion = TestPclConverter();
}

void StartConsole() {
  Print("- Initializing systems\n");
  pc::Delay(std::chrono::seconds{1});  // to read the screen before the console covers it
  // The earlier steps and the pause have made the first reading of the clock stale.
  ReadClock();
  if (!OpenConsole()) {
    Print("ERROR: Could not allocate screen memory\n");
    FatalUnlessOverridden(kFatalNoScreen);
  }
  Log("%s, %s transport layer started", kProductTitle, XP_Name);
}

// With /OVERRIDE the server runs on without the module, and BillingFailed keeps ServerShutdown
// from ending billing. Otherwise transport and console are closed here, because GiveUpStarting
// does not do it.
void StartBillingModule(const char* name, bool (*init)()) {
  Log("Initializing %s billing module", name);
  if (init()) return;
  Log("!%s module initialization error", name);
  BillingFailed = true;
  if (Options.override_failures) return;
  XP_Shutdown();
  CloseConsole();
  Print("%s module initialization error\n", name);  // the console's log has gone with it
  FatalError(kFatalBilling, 0);
  GiveUpStarting(kFatalBilling);
}

void AnnounceStart() { NotifyAdmins(Format("Talvex server %s started", Config.svn.c_str())); }

void BeginWork() {
  AnnounceStart();
  // Critical errors met during start-up do not count against the running server.
  CritErrReport.failures = IdleCount = 0;
  // Four boards, for example, get nine polls before the first task runs.
  for (int poll = 0; poll < 2 * BoardCount + 1; ++poll) BoardPoll();
  CheckDiskSpace(0);
  ServerInfoBlock();
  ConsolePage(Page::kUsers);
  RunTaskFile();
  if (Options.test) SendTestMessage();
  TaskStart = FirstTaskPosition();
}

}  // namespace

void ServerStartup(std::span<const std::string> arguments) {
  ReadClock();
  StartDate = DateNow;
  StartTime = TimeNow;
  // Closing these two gives their handles back and leaves standard input, output and error, the
  // three that kStandardHandlesKept counts.
  dos::Close(dos::kStdAux);
  dos::Close(dos::kStdPrn);
  ReadSettings(arguments);
  // Comes before the log is opened and before ConfirmOptions can wipe, so that a second server
  // touches neither the first one's log nor its events.
  LockServerDirectory();
  DetectUpperMem();
  if (Config.log) OpenLogFile();
  LogSettingsComplaints();
  CheckMemoryManager();
  SetUpCoreTables();
  ConfirmOptions();
  TestMachine();
  StartDatabases();
  StartEvents();
  StartBoards(Options.wipe);
  TakeUpRecordedOutcomes();
  StartupReached = Stage::kBoardsStarted;
  OverlaySwapKind = ChooseSwapKind();
  StartTransport();
  // Runs after the transport has taken its memory, so it measures what is really left. If it
  // changed a setting, the server is due for a restart and the test message is dropped.
  if (Options.fit && MemoryFit() != 0) Options.test = false;
  StartConverter();
  StartConsole();
  if (Config.trs) StartBillingModule("TRS", InitTrsBilling);
  if (Config.psg) StartBillingModule("PSG", InitPsgBilling);
  BeginWork();
}

// Users are told first, while the transport still runs. The log closes after the console, and the
// core tables go only when the steps before them are done.
void ServerShutdown() {
  NotifyServerStatus(Format("Talvex server %s shutting down", Config.svn.c_str()));
  CommitQueue();
  WriteConfig();
  WriteCoreDump();
  if (Config.trs && !BillingFailed) TermTrsBilling();
  if (Config.psg && !BillingFailed) TermPsgBilling();
  CloseDatabases();
  CloseTransit();
  // Releases the handles tagged as the server's own, which belong to no session slot.
  ReleaseSession(kServerTag);
  CloseEventFiles();
  BoardsAnswerOff();
  XP_Shutdown();
  FreeCache();
  CloseConsole();
  CloseLogFile();
  FreeCoreTables();
  FreeBoardCache();
  RestoreUpperMem();
  // Last, so that another server cannot start here while this one is still writing.
  directory_lock.Close();
}

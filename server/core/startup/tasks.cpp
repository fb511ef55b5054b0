/*
 * Carries out the jobs that are done once at start-up: the lines of TALVEX.TSK, the test message
 * and the wiping of all events. RunTaskFile hands each line to RunTask, which finds the handler in
 * kTasks by its three letters and passes on what follows the equals sign. A task that fails is
 * logged and the next one still runs. SND tasks and the test message both go through QueueOwnFax.
 */
#include "server/core/startup/tasks.h"

#include <algorithm>

#include "base/text.h"
#include "platform/pc/file.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/submit.h"
#include "server/core/startup/options.h"
#include "server/userdb/initdb.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/users.h"

namespace {

constexpr char kTaskFile[] = "TALVEX.TSK";
constexpr char kTaskBackup[] = "TALVEX.BAK";
constexpr size_t kTaskNameLength = 3;

// The fields that the value lacks are empty.
std::vector<std::string_view> TaskFields(std::string_view value, size_t count) {
  // Surplus fields are dropped as well, so the callers may index up to count - 1. "JOE;;" and
  // "JOE" both give three fields, the last two empty. The views point into the value and hold no
  // copy.
  auto fields = Fields(value, ';');
  fields.resize(count);
  return fields;
}

// Even a line that is not understood may hold a password, behind its first field.
std::string WithoutSecrets(std::string_view text) {
  // AUS=JOE;XYZ;5 becomes AUS=JOE;... and a text without a semicolon stays whole.
  const size_t end = text.find(';');
  return std::string(text.substr(0, end)) + (end == text.npos ? "" : ";...");
}

void AddUserTask(std::string_view value) {
  if (UserCount() >= kMaxUsers) {
    return Log("TALVEX.TSK: Usercount exceeded (%s)", WithoutSecrets(value).c_str());
  }
  const auto fields = TaskFields(value, 3);
  // A single space stands for no password, just as an empty field does.
  const std::string_view password = fields[1] == " " ? "" : fields[1];
  if (!AddUser(fields[0], password, ParseDecimal(fields[2]))) {
    Log("TALVEX.TSK: Could not add user (%s)", ToUpper(fields[0]).c_str());
  }
}

// Nine fields: two single ones, two groups of three, and a number at the end. Only the first is
// logged on failure.
void AddPhoneTask(std::string_view value) {
  const auto f = TaskFields(value, 9);
  if (!AddSharedEntry(f[0], f[1], {f[2], f[3], f[4]}, {f[5], f[6], f[7]}, ParseDecimal(f[8]))) {
    Log("TALVEX.TSK: Could not add phone-book entry (%s)", std::string(f[0]).c_str());
  }
}

void ShutFunc(std::string_view value) {
  const uint16_t hours = ParseDecimal(value);
  // Zero hours arms nothing.
  if (hours == 0) return;
  Log("Automatic ShutDown in %u hours", hours);
  const uint32_t now = ServerTime();
  const uint32_t seconds = hours * kSecondsPerHour;
  // With 8 hours, ShutTime lies 28800 seconds after the present server time.
  ShutTime = now + seconds;
  Log("ShutFunc: clock=%u Hours=%d (%u) ShutTime=%u", now, hours, seconds, ShutTime);
  ShutArmed = true;
}

void WipeTask(std::string_view value) {
  const int32_t e = ParseDecimal(value);
  // An event that does not exist never reaches WipeEvent, but is logged like any other failure.
  const Result result = EventExists(e) ? WipeEvent(e) : kNoSuchEvent;
  if (result != kDone) Log("!TALVEX.TSK: Could not wipe event %d (%04X)", e, result);
}

void QueueOwnFax(std::string_view to_name, std::string_view destination,
                 std::string_view cover_text, FileType type, const std::string& path) {
  ControlFile header{};
  header.to_name = to_name;
  header.destination = destination;
  header.from_name = Config.svn;
  header.tag = "ZOR";
  header.cover_page = 1;
  header.pages_sent = 1;
  // A number that is cut short is somebody else's.
  const bool usable = !destination.empty() && header.destination.view() == destination;
  if (!usable || !SubmitServerEvent(header, cover_text, type, path)) {
    Log("!Could not queue %s for %s", path.c_str(), std::string(destination).c_str());
  }
}

void SendTask(std::string_view value) {
  const auto fields = TaskFields(value, 3);
  QueueOwnFax(fields[0], fields[1],
              "This is an automatic transmission from Talvex Wendrel\n\r"
              "Please see the attachment for the message\n\r",
              FileType::kText, std::string(fields[2]));
}

// Each name must be kTaskNameLength letters long and in capitals, because RunTask compares it with
// that much of the upper-cased line.
constexpr struct Task {
  std::string_view name;
  void (*run)(std::string_view value);
} kTasks[] = {
    {"AUS", AddUserTask},
    {"APB", AddPhoneTask},
    {"SHU", ShutFunc},
    {"WIP", WipeTask},
    {"SND", SendTask},
    {"DEL", [](std::string_view path) { UnlinkIfPresent(path); }},
    {"FIT", [](std::string_view) {}},  // too late: the memory has been fitted by now
};

void RunTask(std::string_view line) {
  const auto task =
      std::ranges::find(kTasks, ToUpper(line.substr(0, kTaskNameLength)), &Task::name);
  // The equals sign must follow the name at once: "shu=8" runs ShutFunc with "8", while "SHU =8"
  // and an empty line are logged as incorrect.
  if (task != std::end(kTasks) && line.find('=') == kTaskNameLength) {
    task->run(line.substr(kTaskNameLength + 1));
  } else {
    Log("TALVEX.TSK: Incorrect line: %s", WithoutSecrets(line).c_str());
  }
}

// The files go first, since DOS removes only an empty directory. A file that cannot be deleted is
// shown with status -1, and the rest are still tried.
void WipeDirectory(const std::string& directory) {
  for (const std::string& name : dos::FindFiles(dos::JoinPath(directory, "*.*"))) {
    const std::string path = dos::JoinPath(directory, name);
    Print("Delete: %s -- status=%d\n", path.c_str(), UnlinkFile(path) ? 0 : -1);
  }
  RemoveDir(directory);
}

}  // namespace

void RunTaskFile() {
  if (!dos::Exists(kTaskFile)) return;
  LogMessage("Executing Startup Task file");
  for (const std::string& line : dos::ReadLines(kTaskFile).value_or(std::vector<std::string>{})) {
    RunTask(line);
  }
  // The old copy goes first, so that the rename is not seen to fail on it.
  UnlinkIfPresent(kTaskBackup);
  // Keeps the tasks from running again at the next start. It comes after the loop, so a stop in
  // the middle leaves the file in place.
  RenameFile(kTaskFile, kTaskBackup);
  SettleTables();
}

void SendTestMessage() {
  QueueOwnFax("All users", "{*}",
              "This is a test message from Talvex Wendrel\n\r"
              "Verify the readability of the attachment\n\r",
              FileType::kPcl, ServerDir + "TALVEX.PCL");
}

// Runs from ConfirmOptions, before events are restored. The queue, core dump and transit files go
// along with the event files. Board directories are made again here; of the mailboxes,
// CreateDirectories later makes the server, public and scratch ones.
void WipeAll() {
  UnlinkIfPresent(kQueueFile);
  UnlinkIfPresent(kCoreDumpFile);
  UnlinkIfPresent(TransitFileName());
  Print("\n*** Wiping all events\n");
  for (const std::string& board : dos::FindDirectories(ServerDir + "BOARD??")) {
    WipeDirectory(ServerDir + board);
    dos::MakeDir(ServerDir + board);
  }
  for (const std::string& group : dos::FindDirectories(ServerDir + "GRP??")) {
    for (const std::string& mailbox : dos::FindDirectories(ServerDir + group + "\\USR?????")) {
      WipeDirectory(ServerDir + group + "\\" + mailbox);
    }
  }
}

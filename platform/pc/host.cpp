/*
 * Reads the host settings from the environment, starts the DOS layer with them and turns signals
 * into a stop request. Boot checks the directories before it sets up handles and drives, and a
 * setting it cannot use ends the process with a message. The settings are kept in one static
 * object that Host hands out, so a boot call has to come first. Between CatchSignals and
 * ReleaseSignals, a signal to stop sets a flag and wakes the poll through an eventfd.
 */
#include "platform/pc/host.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/text.h"
#include "platform/pc/drives.h"
#include "platform/pc/handles.h"
#include "platform/pc/poll.h"

namespace pc {
namespace {

constexpr int kHighestWellKnownPort = 573;
// 65535 - 573 = 64962, so the base plus a port of up to 573 is still a valid port.
constexpr int kMaxPortBase = 65535 - kHighestWellKnownPort;
constexpr size_t kMaxBoards = 32;
constexpr int kFirstDefaultNumber = 101;
constexpr size_t kMaxNumberDigits = 47;
constexpr int kMaxPageMs = 3'600'000;

HostSettings settings;

[[noreturn]] void Refuse(const char* variable, std::string_view value, const char* need) {
  // The value is a string_view and need not end in a zero byte, hence the explicit length.
  std::fprintf(stderr, "%s: cannot use \"%.*s\": %s\n", variable, static_cast<int>(value.size()),
               value.data(), need);
  std::exit(1);
}

std::string Setting(const char* variable, const std::string& fallback) {
  const std::string value = GetEnv(variable).value_or("");
  // A variable that is set but empty counts as not set.
  return value.empty() ? fallback : value;
}

bool AllDigits(std::string_view text, size_t most) {
  return !text.empty() && text.size() <= most && std::ranges::all_of(text, IsDigit);
}

int NumberSetting(const char* variable, const char* fallback, int most) {
  const std::string value = Setting(variable, fallback);
  // At most 9 digits, so the value is below 1,000,000,000 and fits an int before it is compared.
  if (!AllDigits(value, 9) || ParseDecimal(value) > most) {
    Refuse(variable, value, ("it must be a number from 0 to " + std::to_string(most)).c_str());
  }
  return ParseDecimal(value);
}

uint32_t ParseAddress(const char* variable, std::string_view text) {
  in_addr address;
  if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1 || address.s_addr == 0) {
    Refuse(variable, text, "it is not the IPv4 address of a station");
  }
  return ntohl(address.s_addr);
}

std::vector<uint32_t> ReadPeers() {
  const std::string list = Setting("TALVEX_PEERS", "");
  std::vector<uint32_t> peers;
  for (std::string_view peer : Tokens(list, ",")) {
    peers.push_back(ParseAddress("TALVEX_PEERS", Trim(peer)));
  }
  return peers;
}

std::vector<std::string> ReadNumbers() {
  const std::string list = Setting("TALVEX_NUMBERS", "");
  std::vector<std::string> numbers;
  if (list.empty()) {
    for (size_t i = 0; i < kMaxBoards; ++i) {
      // Without a list the boards get 101 to 132.
      numbers.push_back(std::to_string(kFirstDefaultNumber + i));
    }
    return numbers;
  }
  for (std::string_view number : Fields(list, ',')) {
    numbers.emplace_back(Trim(number));
    // Checked after each number, so a list that is too long is refused at the 33rd. An empty entry
    // fails too, as it has no digits.
    if (!AllDigits(numbers.back(), kMaxNumberDigits) || numbers.size() > kMaxBoards) {
      Refuse("TALVEX_NUMBERS", list, "it must be 1 to 32 numbers, of digits only, with commas");
    }
  }
  return numbers;
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::string absolute =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path : absolute;
}

bool HasADrive(const std::string& directory) {
  std::error_code error;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    if (std::filesystem::is_directory(directory + '/' + drive, error)) return true;
  }
  return false;
}

// Written by the handler and read by ordinary code, which needs this type and volatile.
volatile std::sig_atomic_t stop_requested = 0;
void (*break_handler)() = nullptr;
// A signal writes to this, so that one that comes just before the poll sleeps still wakes it.
int wake_fd = -1;
std::optional<Watch> wake_watch;
constexpr int kCaughtSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int number) {
  // Ctrl-C goes to the break handler and does not ask for a stop. The handler runs in signal
  // context, so it may do only what is allowed there.
  if (number == SIGINT) return break_handler();
  // The signal may land between a failed call and its check of errno, and eventfd_write can change
  // errno.
  const int saved_errno = errno;
  // Set before the wake-up, so that whoever wakes already sees it.
  stop_requested = number;
  eventfd_write(wake_fd, 1);
  errno = saved_errno;
}

}  // namespace

HostSettings ReadHostSettings() {
  HostSettings read;
  read.directory = Absolute(Setting("TALVEX_PC", "./pc"));
  read.address = ParseAddress("TALVEX_ADDRESS", Setting("TALVEX_ADDRESS", "127.0.0.1"));
  read.port_base = NumberSetting("TALVEX_PORT_BASE", "10000", kMaxPortBase);
  read.peers = ReadPeers();
  // Needs read.directory, which the default lies in.
  read.line = Absolute(Setting("TALVEX_LINE", read.directory + "/LINE"));
  read.numbers = ReadNumbers();
  read.page_time = std::chrono::milliseconds{NumberSetting("TALVEX_PAGE_MS", "200", kMaxPageMs)};
  return read;
}

void BootWithoutDrives() { settings = ReadHostSettings(); }

void Boot() {
  namespace fs = std::filesystem;
  BootWithoutDrives();
  std::error_code error;
  if (!HasADrive(settings.directory)) {
    Refuse("TALVEX_PC", settings.directory, "it is not a directory with drives (A, C, ...) in it");
  }
  const bool line_given = !Setting("TALVEX_LINE", "").empty();
  // The error is not looked at here; the check that follows decides whether the directory can be
  // used.
  if (line_given) fs::create_directories(settings.line, error);
  if (line_given && !fs::is_directory(settings.line, error)) {
    Refuse("TALVEX_LINE", settings.line, "it is not a directory");
  }
  // A printer or a pipe that goes away is a failed write, not the end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Writing past the limit on file size then fails with an error instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  dos::ResetHandles();
  dos::MountDrives(settings.directory);
}

const HostSettings& Host() { return settings; }

void CatchSignals(void (*on_break)()) {
  if (wake_watch) ReleaseSignals();
  // The handler, eventfd and watch are all in place before sigaction, because a signal may arrive
  // as soon as it returns.
  break_handler = on_break;
  wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  wake_watch.emplace(wake_fd, [] {
    eventfd_t count;
    // Reading sets the counter back to zero; otherwise the descriptor would stay readable and the
    // poll would not sleep again.
    eventfd_read(wake_fd, &count);
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  for (int number : kCaughtSignals) sigaction(number, &action, nullptr);
}

void ReleaseSignals() {
  if (!wake_watch) return;
  // The handlers go first, so that none can write to wake_fd once it is closed.
  for (int number : kCaughtSignals) std::signal(number, SIG_DFL);
  wake_watch.reset();
  close(wake_fd);
}

bool StopRequested() { return stop_requested; }

std::string_view StopSignal() {
  switch (stop_requested) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    // Covers no request at all; SIGINT never gets into stop_requested.
    default:
      return "";
  }
}

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace pc

// A server at rest on a terminal, with 25 users logged in and 32 boards listening.

#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <list>
#include <thread>

#include "base/format.h"
#include "bench/compare.h"
#include "bench/networks.h"
#include "platform/pc/poll.h"
#include "tests/server/support/busy_office.h"

namespace bench {
namespace {

constexpr std::chrono::seconds kRest{5};
constexpr int kKeys = 20;
constexpr std::chrono::milliseconds kBetweenKeys{70};  // a fast typist's
// The limit holds for each wait on poll, not for a whole Await, so output that keeps coming
// without the word keeps the wait going.
constexpr int kPatienceMs = 30'000;

class ServerOnTerminal {
 public:
  // Returns only once the server has drawn its console. The child's terminal is the far side of
  // terminal_, 25 rows by 80 columns.
  explicit ServerOnTerminal(const Server& server) {
    pc_.InstallServer(AllBoardsSettings());
    const std::string program = BuildDir() / "bin" / server.program;
    const winsize size{25, 80, 0, 0};
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // The kernel then kills the server if the thread that started it ends without running the
      // destructor. The setting outlives execl.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("TERM", "xterm", 1);
      execl(program.c_str(), program.c_str(), "/createdb", nullptr);
      // Reached only if execl fails. The terminal then closes, and Await in the parent fails on
      // its read instead of waiting.
      _exit(1);
    }
    Await("Session");
  }
  ~ServerOnTerminal() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(terminal_);
  }

  void Type(char key) { Require(write(terminal_, &key, 1) == 1, "typing"); }

  // Until the server draws this word.
  void Await(const std::string& word) {
    // The text gathers over several reads, so a word split between two blocks is still found. Each
    // call starts empty and sees nothing that an earlier call has read.
    for (std::string drawn; drawn.find(word) == drawn.npos;) {
      pollfd output{terminal_, POLLIN, 0};
      char block[4096];
      const ssize_t size =
          poll(&output, 1, kPatienceMs) == 1 ? read(terminal_, block, sizeof block) : 0;
      // A timeout gives 0 and a failed read gives -1. Both must stop here, since append would take
      // -1 as a huge length.
      Require(size > 0, "waiting for \"" + word + "\" on the console");
      drawn.append(block, size);
    }
  }

  double CpuSeconds() const {
    clockid_t clock;
    timespec used;
    Require(clock_getcpuclockid(pid_, &clock) == 0 && clock_gettime(clock, &used) == 0,
            "reading the server's clock");
    return used.tv_sec + used.tv_nsec / 1e9;
  }

 private:
  TestPc pc_;
  pid_t pid_;
  int terminal_;
};

// Each key turns to the other of two pages.
double SlowestKey(ServerOnTerminal& console) {
  double slowest = 0;
  for (int n = 0; n < kKeys; ++n) {
    std::this_thread::sleep_for(kBetweenKeys);
    slowest = std::max(slowest, MedianSeconds(1, [&] {
                         // Even turns type S and wait for "Phonebook", odd ones type U and wait
                         // for "rights", so the word awaited belongs to the page not yet shown.
                         console.Type(n % 2 ? 'U' : 'S');
                         console.Await(n % 2 ? "rights" : "Phonebook");
                       }));
  }
  return slowest;
}

BENCH_ROW(Idle) {
  double slowest_key = 0;
  for (const Server& server : {kSpx, kNetBios, kVines}) {
    ServerOnTerminal console(server);
    std::list<Station> stations;
    // The stations are declared after the console, so they are destroyed first, while the server
    // still runs.
    for (int n = 1; n <= kMaxSessions; ++n) stations.emplace_back(server, Format("USER%d", n));
    slowest_key = std::max(slowest_key, SlowestKey(console));

    // Read after the logins and the keys, so that their work is not counted as idling.
    const double before = console.CpuSeconds();
    pc::Delay(kRest);  // in which the stations answer their network's watchdog
    const double used = console.CpuSeconds() - before;
    Require(std::ranges::all_of(stations, &Station::Answered), "staying logged in");
    // CPU time over the rest, in percent: 0.05 s used in 5 s gives 1.
    Report({std::string("idle with 25 logged in, ") + server.name, 100 * used / kRest.count(), 1,
            "%", "the limit, of a core", 1});
  }
  Report({"the slowest of 60 keys to show", slowest_key * 1e3, 100, "ms", "the limit", 1});
}

}  // namespace
}  // namespace bench

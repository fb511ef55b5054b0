// The whole server inside the test's process: a PC of its own, the files that we ship, a virtual
// clock and the memory transport. Time passes only while the server has nothing to do.
//
// A process can start the server once. For a restart, give it an earlier life first:
//   ASSERT_EQ(InChildProcess([&] { Start(); ...; Stop(); }), 0);  // without Stop(): a crash
//   Start();
#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "tests/server/support/memory_transport.h"
#include "tests/support/test_pc.h"
#include "workstation/client.h"

using namespace std::chrono_literals;

// A logged-in workstation.
struct TestUser : workstation::Client {
  TestUser() : Client(link) {}
  MemoryLink link;
};

class TestServer {
 public:
  // The shipped settings, but everything is logged, an assertion stops the server, and no session
  // watchdog runs. The clock stands at kStartDate and kStartTime.
  TestServer();
  static constexpr DosDate kStartDate{2003, 6, 2};
  static constexpr DosTime kStartTime{10, 0, 0};

  // `settings` are further lines for TALVEX.CFG. The tables are created if there are none.
  void Start(std::string_view settings = {}, std::vector<std::string> flags = {});
  void Stop();

  // Turns the main loop. False when `done` is still false after `limit`, or the server has stopped.
  bool RunUntil(const std::function<bool()>& done, pc::Duration limit = 5min);
  void RunFor(pc::Duration duration);
  // Until the event is in the log queue; returns its status.
  int16_t RunUntilEnded(EventId e, pc::Duration limit = 5min);

  // A user who does not exist yet is added with these rights.
  TestUser& Login(const std::string& name, uint16_t rights = 0);

  std::string LogText() const { return pc.Read("ERROR.LOG"); }
  // The console's rows, each ended by a line feed.
  std::string Screen() const;
  // The directory of a number on the telephone line, and the whole calls in it.
  std::filesystem::path Line(const std::string& number) const {
    return pc.root() / "LINE" / number;
  }
  std::vector<std::filesystem::path> Calls(const std::string& number) const;

  TestPc pc;

 private:
  std::list<TestUser> users_;
};

class ServerTest : public testing::Test, public TestServer {};

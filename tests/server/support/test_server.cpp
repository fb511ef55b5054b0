/*
 * Starts the server in the test's process and turns its main loop by hand until a condition holds
 * or virtual time runs out. RunFor() and RunUntilEnded() both go through RunUntil(), so its guards
 * against a stopped or sleepless server hold for them as well. Start() comes before any login or
 * run.
 */
#include "tests/server/support/test_server.h"

#include <algorithm>
#include <utility>

#include "platform/pc/video.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/control_cache.h"
#include "server/core/qrxmain.h"

namespace fs = std::filesystem;

TestServer::TestServer() {
  pc::UseVirtualClock(kStartDate, kStartTime);
  pc.InstallServer("log=2\nzzz=1\ndog=0");
}

void TestServer::Start(std::string_view settings, std::vector<std::string> flags) {
  pc.AddSettings(settings);
  // A restart finds the tables of its earlier life and must keep them.
  if (!pc.Has("DB\\USERS.DB")) flags.push_back("/createdb");
  StartServer(flags);
}

void TestServer::Stop() { StopServer(); }

bool TestServer::RunUntil(const std::function<bool()>& done, pc::Duration limit) {
  // No engine needs this many turns: a server that never sleeps would stop the clock for good.
  constexpr int kMostTurnsAwake = 5'000'000;
  const pc::Instant end = pc::Now() + limit;
  for (int awake = 0; !done();) {
    const pc::Instant before = pc::Now();
    if (before >= end || ShutdownState == kStopNow) return false;
    MainLoopTurn();
    // Only turns in a row at the same instant count; one step of the clock begins the count anew.
    awake = pc::Now() == before ? awake + 1 : 0;
    if (awake == kMostTurnsAwake) return ADD_FAILURE() << "the server never sleeps", false;
  }
  return true;
}

void TestServer::RunFor(pc::Duration duration) {
  RunUntil([] { return false; }, duration);
}

int16_t TestServer::RunUntilEnded(EventId e, pc::Duration limit) {
  const bool ended = EventExists(e) && RunUntil([e] { return InLogQueue(e); }, limit);
  const auto header = ended ? ReadHeader(e) : std::nullopt;
  EXPECT_TRUE(header) << "event " << e << " did not end\n" << LogText();
  return header ? header->status.get() : kStatusWaiting;
}

TestUser& TestServer::Login(const std::string& name, uint16_t rights) {
  TestUser& user = users_.emplace_back();
  // A new user gets the rights in Config.dea, so they are lent for this login and put back after
  // it.
  const int16_t usual = std::exchange(Config.dea, rights);
  EXPECT_EQ(user.Login({.name = name, .admin_rights = true}), LoginResult::kAccepted) << name;
  Config.dea = usual;
  return user;
}

std::string TestServer::Screen() const {
  std::string text;
  for (int row = 0; row < video::Rows(); ++row) {
    for (int col = 0; col < video::kColumns; ++col) text += video::GetCell(col, row).ch;
    text += '\n';
  }
  return text;
}

std::vector<fs::path> TestServer::Calls(const std::string& number) const {
  std::vector<fs::path> calls;
  // A number that nobody has dialled has no directory; with the error code that gives no calls
  // instead of an exception.
  std::error_code not_dialled_yet;
  for (const auto& entry : fs::directory_iterator(Line(number), not_dialled_yet)) {
    const bool whole = !entry.path().filename().string().starts_with('.');
    if (entry.is_directory() && whole) calls.push_back(entry);
  }
  std::ranges::sort(calls);
  return calls;
}

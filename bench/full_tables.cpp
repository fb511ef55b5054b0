// A server with 8000 users, 32000 phone-book rows and 1900 events, against one that is all but
// empty. The packets go through memory, so that no network hides the difference.

#include <algorithm>
#include <array>

#include "base/format.h"
#include "base/scope_exit.h"
#include "bench/compare.h"
#include "server/userdb/audit.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/tlv.h"
#include "server/userdb/users.h"
#include "tests/server/support/test_server.h"

namespace {

constexpr int kRuns = 2001;
// Populate adds the other three, which makes 32000 rows for 8000 users.
constexpr int kEntriesPerUser = 4;  // their own among them

struct Size {
  int users;
  int audit_rows;
  int events;
};
constexpr Size kEmpty{2, 0, 1}, kFull{kMaxUsers, 200'000, 1900};

std::string NameOf(int user) { return Format("USER%d", user); }

void Populate(const TestServer& server, Size size) {
  for (int user = 1; user <= size.users; ++user) {
    bench::Require(AddUser(NameOf(user), "", 0), "adding a user");
    for (int n = 1; n < kEntriesPerUser; ++n) {
      AddSharedEntry(Format("Contact %d of %d", n, user), "Acme", {"1", "555", "1234"}, {}, 0);
    }
  }
  // The doubled percent signs leave '%08d' for SQLite's own printf, so the IDs are eight digits
  // with leading zeros. With no audit rows the series from 1 to 0 is empty, and nothing is
  // inserted.
  const std::string fill = Format(
      "sqlite3 '%s' \"INSERT INTO AUDIT (ID) SELECT printf('%%08d', value) "
      "FROM generate_series(1, %d)\"",
      server.pc.Host("DB\\AUDIT.DB").c_str(), size.audit_rows);
  bench::Require(RunCommand(fill).exit_code == 0, "filling the audit trail");
}

// Strides through all the users, so that no cache is flattered.
int NextUser(int users) {
  static int turn = 0;
  // 2477 has no factor in common with 8000, so 8000 turns in a row reach each user once. The
  // result lies from 1 to `users`, which must not be 0. All callers advance the same turn.
  return ++turn * 2477 % users + 1;
}

void LogIn(TestUser& user, const std::string& name) {
  user.link.connected = true;
  bench::Require(user.Login({.name = name}) == LoginResult::kAccepted, "a login");
}

// It is never due, and no engine has work with it.
EventId SubmitText(TestUser& user) {
  const Result e = user.Submit({.destination = "5551234",
                                .attachments = {{FileType::kText, "Dear Bea,\r\n"}},
                                .date = PackDate({2099, 1, 1})});
  bench::Require(workstation::IsEvent(e), "a submission");
  return e;
}

// The first is the first user's only one.
void AddEvents(Size size) {
  TestUser user;
  for (int n = 0; n < size.events; ++n) {
    // NextUser gives 1 to users - 1, and the added 1 makes that 2 to `users`. User 1 thus keeps
    // the single event that Find counts on.
    LogIn(user, NameOf(n == 0 ? 1 : 1 + NextUser(size.users - 1)));
    SubmitText(user);
    user.Logout();
  }
}

// ---- The work. Each is given the first user, logged in, and returns seconds.

double Login(TestUser& user, int users) {
  // The user comes in logged in, so each run starts with the logout. It ends with somebody else
  // logged in, which is why each kind of work gets a TestUser of its own.
  return bench::MedianSeconds(kRuns, [&] {
    user.Logout();
    LogIn(user, NameOf(NextUser(users)));
  });
}

// The worst case: behind the one event of this user lie all the others.
double Find(TestUser& user, int) {
  return bench::MedianSeconds(
      kRuns, [&] { bench::Require(user.List(kTaskQueue).size() == 1, "finding"); });
}

double Submit(TestUser& user, int) {
  return bench::MedianSeconds(kRuns, [&] {
    // Deleting what was just submitted keeps the queue at the same length from run to run.
    bench::Require(user.Delete(SubmitText(user), kTaskQueue) == kDone, "a deletion");
  });
}

double NameOfMailbox(TestUser&, int users) {
  return bench::MedianSeconds(
      kRuns, [&] { bench::Require(UserName(NextUser(users)) != "Unknown", "the lookup"); });
}

double Browse(TestUser& user, int users) {
  // Opened once, outside the timed work, so that only the get and the step count.
  const uint16_t handle = user.Call(Cas::kPhonebookOpen).bx;
  return bench::MedianSeconds(kRuns, [&] {
    // There are four rows for each user, so twice a user's number stays within the book: at most
    // 16000 of 32000, or 4 of 8 on the small server.
    const uint16_t position = NextUser(users) * 2;
    // The 4 covers the nested item: its tag, its length of 2, and the position with the low byte
    // first. Position 300 goes as 0x2C, 0x01.
    const uint8_t selector[] = {kTagSelector,      4, 0, kTagPosition, 2, LowByte(position),
                                HighByte(position)};
    bench::Require(user.Call(Cas::kPhonebookGet, {.bx = handle}, selector).ax == kDone &&
                       user.Call(Cas::kPhonebookNext, {.bx = handle}).ax == kDone,
                   "browsing");
  });
}

double Audit(TestUser&, int) {
  ControlFile header{};
  return bench::MedianSeconds(301, [&] { WriteAudit(header, 0, 1, 1, 1, false); });
}

// The order here is also that of the figures, which FullTables matches to these names by index.
constexpr std::pair<const char*, double (*)(TestUser&, int users)> kWork[] = {
    {"logout and login", Login},           {"finding a user's events", Find},
    {"submit and delete", Submit},         {"a user by mailbox", NameOfMailbox},
    {"a phone-book get and step", Browse}, {"an audit row", Audit},
};

auto MicrosecondsOfEach(Size size) {
  // A process for each size gives both a fresh server, and starts NextUser at the same turn. The
  // users must be there before AddEvents logs them in.
  return bench::InOwnProcess([&] {
    TestServer server;
    server.Start("log=0");
    Populate(server, size);
    AddEvents(size);
    std::array<double, std::size(kWork)> figures;
    std::ranges::transform(kWork, figures.begin(), [&](const auto& work) {
      TestUser user;
      LogIn(user, NameOf(1));
      // Declared after `user`, so it runs while that still exists, and logs out whoever the work
      // left logged in.
      const ScopeExit logout([&] { user.Logout(); });
      return 1e6 * work.second(user, size.users);
    });
    return figures;
  });
}

BENCH_ROW(FullTables) {
  const auto full = MicrosecondsOfEach(kFull), empty = MicrosecondsOfEach(kEmpty);
  for (size_t n = 0; n < std::size(kWork); ++n) {
    bench::Report({std::string(kWork[n].first) + ", at the limits", full[n], empty[n], "us",
                   "an empty server", 2});
  }
}

BENCH_ROW(StartWithManyUsers) {
  const auto milliseconds = [](int users) {
    return bench::InOwnProcess([&] {
      TestServer server;
      // A process within the process fills the tables and stops its server. The timed start is
      // then the first in its own process, with nothing of the filling left in memory, but it
      // finds the files, as both use the same `server.pc`. The 0.0 is there because InOwnProcess
      // needs a figure to hand back.
      bench::InOwnProcess([&] {
        server.Start("log=0");
        Populate(server, {users, 0, 0});
        server.Stop();
        return 0.0;
      });
      return 1e3 * bench::MedianSeconds(1, [&] { server.Start(); });
    });
  };
  // Eight times the users may take at most ten times as long, so growth must stay close to linear.
  bench::Report({"start-up with 8000 users", milliseconds(kMaxUsers), milliseconds(1000), "ms",
                 "with 1000", 10});
}

}  // namespace

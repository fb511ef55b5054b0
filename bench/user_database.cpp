// The user database at its limits, against the same work on a server that is all but empty.

#include "base/format.h"
#include "bench/compare.h"
#include "server/userdb/audit.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/tlv.h"
#include "server/userdb/users.h"
#include "tests/server/support/test_server.h"

namespace {

// An odd number, so that one run lies exactly in the middle.
constexpr int kRuns = 2001;
constexpr int kEntriesPerUser = 4;  // their own among them

struct Size {
  int users;
  int audit_rows;
};
constexpr Size kEmpty{2, 0}, kFull{kMaxUsers, 200'000};

std::string NameOf(int user) { return Format("USER%d", user); }

// Each user brings three shared contacts besides their own entry, so 8000 users make 32000
// entries.
void Populate(const TestServer& server, Size size) {
  for (int user = 1; user <= size.users; ++user) {
    bench::Require(AddUser(NameOf(user), "", 0), "adding a user");
    for (int n = 1; n < kEntriesPerUser; ++n) {
      AddSharedEntry(Format("Contact %d of %d", n, user), "Acme", {"1", "555", "1234"}, {}, 0);
    }
  }
  // The sqlite3 shell adds all the rows in one statement. Format turns %%08d into %08d, so row 42
  // gets the ID 00000042. With 0 rows the series is empty and nothing is added.
  const std::string fill = Format(
      "sqlite3 '%s' \"INSERT INTO AUDIT (ID) SELECT printf('%%08d', value) "
      "FROM generate_series(1, %d)\"",
      server.pc.Host("DB\\AUDIT.DB").c_str(), size.audit_rows);
  bench::Require(RunCommand(fill).exit_code == 0, "filling the audit trail");
}

// `measure` gets the number of users, and returns seconds.
void Compare(const std::string& work, double (*measure)(TestServer&, int users)) {
  const auto microseconds = [&](Size size) {
    return bench::InOwnProcess([&] {
      TestServer server;
      server.Start("log=0");
      Populate(server, size);
      return 1e6 * measure(server, size.users);
    });
  };
  bench::Report({work + ", full tables", microseconds(kFull), microseconds(kEmpty), "us",
                 "an empty server", 2});
}

// Strides through all the users, so that no cache is flattered.
int NextUser(int users) {
  static int turn = 0;
  // 2477 shares no factor with 8000, so 8000 calls meet every user once: 2478, 4955, 7432, 1909
  // and so on. With two users it alternates between 2 and 1.
  return ++turn * 2477 % users + 1;
}

BENCH_ROW(UserLogin) {
  Compare("login and logout", [](TestServer&, int users) {
    TestUser user;
    return bench::MedianSeconds(kRuns, [&] {
      bench::Require(user.Login({.name = NameOf(NextUser(users))}) == LoginResult::kAccepted,
                     "login");
      user.Logout();
      // Set again after the logout, so that the next run can log in with the same TestUser.
      user.link.connected = true;
    });
  });
}

BENCH_ROW(UserByMailbox) {
  Compare("a user by mailbox", [](TestServer&, int users) {
    return bench::MedianSeconds(
        kRuns, [&] { bench::Require(UserName(NextUser(users)) != "Unknown", "the lookup"); });
  });
}

BENCH_ROW(PhoneBookBrowse) {
  Compare("a phone-book get and step", [](TestServer& server, int users) {
    TestUser& user = server.Login(NameOf(1));
    const uint16_t handle = user.Call(Cas::kPhonebookOpen).bx;
    return bench::MedianSeconds(kRuns, [&] {
      // At most 16000, which fits 16 bits and lies within the 32000 entries, with more behind it
      // for the step to the next.
      const uint16_t position = NextUser(users) * 2;
      // The outer length of 4 covers the inner tag, its length byte and the two bytes of the
      // position, low byte first. Position 4956 is sent as 5C 13 in hex.
      const uint8_t selector[] = {kTagSelector,      4, 0, kTagPosition, 2, LowByte(position),
                                  HighByte(position)};
      bench::Require(user.Call(Cas::kPhonebookGet, {.bx = handle}, selector).ax == kDone &&
                         user.Call(Cas::kPhonebookNext, {.bx = handle}).ax == kDone,
                     "browsing");
    });
  });
}

BENCH_ROW(AuditRow) {
  Compare("an audit row behind 200000", [](TestServer&, int) {
    ControlFile header{};
    return bench::MedianSeconds(301, [&] { WriteAudit(header, 0, 1, 1, 1, false); });
  });
}

BENCH_ROW(StartWithManyUsers) {
  const auto milliseconds = [](int users) {
    return bench::InOwnProcess([&] {
      TestServer server;
      // Filling and stopping happen in an inner process, so the process that is timed has not
      // started the server before. The TestServer belongs to the outer one, so both work on the
      // same PC. The 0.0 is not used.
      bench::InOwnProcess([&] {
        server.Start("log=0");
        Populate(server, {users, 0});
        server.Stop();
        return 0.0;
      });
      // Timed once, because a second start in this process would no longer be a first one.
      return 1e3 * bench::MedianSeconds(1, [&] { server.Start(); });
    });
  };
  bench::Report({"start-up with 8000 users", milliseconds(kMaxUsers), milliseconds(1000), "ms",
                 "with 1000", 10});
}

}  // namespace

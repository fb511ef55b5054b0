// Who may do what, tried by users of different rights, each at a station of their own, against a
// running server over IPX.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/server_process.h"
#include "tests/support/table_files.h"
#include "tests/support/telephone_line.h"
#include "tests/support/test_pc.h"
#include "workstation/client.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using workstation::Answer;
using workstation::Client;
using workstation::Credentials;
using workstation::Fax;
using workstation::IsEvent;

constexpr uint16_t kEsc = 0x011B, kYes = 0x1559;  // as the BIOS gives them
constexpr uint8_t kFirstBoardId = 0xCB;

uint16_t Word(uint8_t high, uint8_t low) { return high << 8 | low; }

// A user's profile as the workstation has it: 240 bytes, with the texts zero-terminated at these
// places.
struct ProfileText {
  size_t offset, size;
};
constexpr ProfileText kName{0, 80}, kFaxName{112, 80}, kRouting{198, 32};
constexpr size_t kProfileSize = 240;

void Put(std::string& profile, ProfileText field, const std::string& text) {
  profile.replace(field.offset, field.size,
                  (text + std::string(field.size, '\0')).substr(0, field.size));
}

// The user's profile, read by `who`, changed by `change` and written back: the refusal word.
Result WriteProfile(Client& who, MailboxId whose, const std::function<void(std::string&)>& change) {
  const Answer read = who.Call(Cas::kWideProfileByMailbox, {.bx = whose});
  if (read.ax != kDone) return read.ax;
  std::string profile(AsText(read.data).substr(0, kProfileSize));
  change(profile);
  return who.Call(Cas::kWideWriteProfile, {}, AsBytes(profile)).ax;
}

// Ann owns the events. The others see all of them, and each holds one right besides.
const std::string kUsers =
    "aus=ANN;ann;0\r\n"
    "aus=BOB;bob;2\r\n"      // sees, and that is all
    "aus=CAROL;carol;6\r\n"  // manages other users' events
    "aus=DAVE;dave;34\r\n"   // aborts the fax on any board
    "aus=EVE;eve;10\r\n"     // empties queues of everybody's events
    "aus=SUPER;super;18\r\n"
    "aus=FRANK;frank;0\r\n";  // sees only his own

class Rights : public testing::Test {
 public:
  Rights() {
    // Files are let go only by forwarding, so that a finished fax can be sent again.
    pc.InstallServer("zzz=1\nrse=7\nrte=4");
    pc.Write("TALVEX.TSK", kUsers);
  }

  void StartServer(const std::vector<std::string>& environment = {}) {
    server.emplace(pc, "ZOR_IPX", std::vector<std::string>{}, environment);
    ASSERT_TRUE(server->WaitUntilReady()) << server->Output();
  }

  // A station of its own, not logged in yet.
  Client& Station() {
    auto connected = Connect(workstation::Network::kIpx, "");
    EXPECT_TRUE(connected.link) << connected.error;
    links.push_back(std::move(connected.link));
    return clients.emplace_back(*links.back());
  }

  std::optional<LoginResult> TryLogin(const Credentials& credentials) {
    return Station().Login(credentials);
  }

  // The password is the name in lower case.
  Client& LogIn(const std::string& name) {
    std::string password = name;
    std::ranges::transform(password, password.begin(), [](char c) { return tolower(c); });
    Client& client = Station();
    EXPECT_EQ(client.Login({.name = name, .password = password}), LoginResult::kAccepted) << name;
    return client;
  }

  std::string Sql(const std::string& sql) { return Sqlite3(pc.Host("DB\\USERS.DB"), sql); }

  // A file transfer from the telephone line, for the user whose name it carries.
  void FileArrives(const std::string& addressee, const std::string& contents) {
    static int calls = 0;
    PlaceCall(pc.root() / "LINE/101", "call" + std::to_string(++calls),
              "kind=file\naddressee=" + addressee + "\n", {contents}, "bin");
  }

  // The reception that has arrived for the user, with its owner's mailbox; 0 while none has.
  std::pair<EventId, MailboxId> Received(Client& user, const std::string& contents) {
    std::pair<EventId, MailboxId> found{0, 0};
    WaitFor([&] {
      for (const EventId e : user.List(kReceiveQueue)) {
        if (user.ReadFile(e, 1) == contents) {
          found = {e, user.Info(e)->header.owner};
          return true;
        }
      }
      return false;
    });
    return found;
  }

  TestPc pc;
  std::optional<ServerProcess> server;
  std::list<std::unique_ptr<workstation::Link>> links;
  std::list<Client> clients;
};

// Not due while a test runs.
Fax Later(const std::string& contents = "Ann's fax") {
  return {.destination = "5551234",
          .attachments = {{.contents = contents}},
          .date = PackDate({2099, 1, 1}),
          .time = PackTime({9, 0, 0})};
}

// ---- Seeing an event is not owning it

class Events : public Rights {
 public:
  // Long enough a page that a fax stays on its board while the others try their hand.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartServer({"TALVEX_PAGE_MS=800"}));
    for (const char* name : {"ANN", "BOB", "CAROL", "DAVE", "EVE", "SUPER"}) {
      users.emplace(name, &LogIn(name));
    }
  }

  Client& ann() { return *users.at("ANN"); }

  // All of the event that its owner can tell: queue, header, lock, attachments.
  std::string Seen(EventId e) {
    const auto info = ann().Info(e);
    if (!info) return "gone";
    std::string seen(1, static_cast<char>(info->queue));
    if (info->queue == kNoQueue) return seen;  // its header is then the board's status
    seen += AsText(BytesOf(info->header));
    seen += std::to_string(ann().Call(Cas::kEventLock, {e}).cx.high);
    for (int n = 1; n <= info->header.ftr_count; ++n) seen += ann().ReadFile(e, n).value_or("none");
    return seen;
  }

  EventId OnABoard() {
    Fax fax = Later();
    fax.date = fax.time = 0;
    const EventId e = ann().Submit(fax);
    EXPECT_TRUE(IsEvent(e));
    EXPECT_TRUE(WaitFor([&] { return ann().Info(e)->queue == kNoQueue; }));
    return e;
  }

  // The status that the event ends with.
  int16_t Ended(EventId e) {
    std::optional<workstation::EventInfo> info;
    EXPECT_TRUE(WaitFor([&] { return (info = ann().Info(e)) && info->queue == kLogQueue; }));
    return info ? info->header.status.get() : kStatusWaiting;
  }

  std::map<std::string, Client*> users;
};

struct Change {
  const char* what;
  std::function<EventId(Events&)> make;  // an event of Ann's to work on
  std::function<Result(Client&, EventId)> call;
  std::vector<std::string> may;  // besides Ann
  Result refusal = kDenied;
};

EventId Waiting(Events& test) { return test.ann().Submit(Later()); }
EventId Locked(Events& test) {
  const EventId e = Waiting(test);
  test.ann().Call(Cas::kEventLock, {e, Word(1, 1)});
  return e;
}
EventId Sent(Events& test) {
  const EventId e = test.OnABoard();
  return test.Ended(e) == kStatusCompleted ? e : 0;
}
EventId ItsReception(Events& test) {
  static int receptions = 0;
  const std::string contents = "for Ann " + std::to_string(++receptions);
  test.FileArrives("ANN", contents);
  return test.Received(test.ann(), contents).first;
}

const std::vector<std::string> kManagers = {"CAROL", "SUPER"};

TEST_F(Events, OnlyTheOwnerAndTheRightsThatTheTableNamesChangeAnEvent) {
  const Change changes[] = {
      {"delete", Waiting, [](Client& c, EventId e) { return c.Delete(e, kTaskQueue); }, kManagers},
      {"delete a received file", ItsReception,
       [](Client& c, EventId e) { return c.Delete(e, kReceiveQueue, 1); }, kManagers},
      {"empty the task queue",
       Waiting,
       [](Client& c, EventId) { return c.Call(Cas::kDeleteAll, {.dx = kTaskQueue}).ax; },
       {"CAROL", "EVE", "SUPER"},
       kDone},
      {"set the date", Waiting,
       [](Client& c, EventId e) {
         return c.Call(Cas::kSetDate, {e, 2098, Word(5, 6)}).ax;
       },
       kManagers},
      {"set the time", Waiting,
       [](Client& c, EventId e) {
         return c.Call(Cas::kSetTime, {e, Word(13, 30)}).ax;
       },
       kManagers},
      // Anybody else only marks it as read, and is answered with what he sent.
      {"move a received file", ItsReception,
       [](Client& c, EventId e) {
         return c.Call(Cas::kMoveFile, {e, 1}).ax;
       },
       kManagers, static_cast<uint8_t>(Cas::kMoveFile)},
      {"set the cover status", Waiting,
       [](Client& c, EventId e) {
         return c.Call(Cas::kCoverStatus, {e, 7}).ax;
       },
       kManagers},
      {"cancel", Waiting, [](Client& c, EventId e) { return c.Cancel(e); }, kManagers},
      {"cancel and wipe", Waiting,
       [](Client& c, EventId e) {
         return c.Call(Cas::kCancel, {e, 1}).ax;
       },
       kManagers},
      {"reschedule", Waiting,
       [](Client& c, EventId e) {
         return c.Reschedule(e, {2098, 1, 1}, {8, 0, 0});
       },
       kManagers},
      {"send again", Sent,
       [](Client& c, EventId e) {
         return c.Reschedule(e, {2098, 1, 1}, {8, 0, 0});
       },
       kManagers},
      {"lock", Waiting,
       [](Client& c, EventId e) {
         return c.Call(Cas::kEventLock, {e, Word(1, 1)}).ax;
       },
       kManagers},
      {"unlock", Locked,
       [](Client& c, EventId e) {
         return c.Call(Cas::kEventLock, {e, 1}).ax;
       },
       kManagers},
      {"delete while locked", Locked,
       [](Client& c, EventId e) {
         return c.Call(Cas::kEventLock, {e, 2}).ax;
       },
       kManagers},
  };
  for (const Change& change : changes) {
    for (const auto& [name, user] : users) {
      const EventId e = change.make(*this);
      ASSERT_TRUE(IsEvent(e)) << change.what;
      const std::string before = Seen(e);
      const bool may = name == "ANN" || std::ranges::count(change.may, name) != 0;
      EXPECT_EQ(change.call(*user, e), may ? kDone : change.refusal) << change.what << ' ' << name;
      if (may) {
        EXPECT_NE(Seen(e), before) << change.what << ' ' << name;
      } else {
        EXPECT_EQ(Seen(e), before) << change.what << ' ' << name;
      }
    }
  }
}

// Stopping the call is what the right to abort is for; cancelling another's fax needs more.
TEST_F(Events, OnlyTheOwnerAndTheRightsThatTheTableNamesStopAFaxOnItsBoard) {
  const auto cancel = [](Client& c, EventId e) { return c.Cancel(e); };
  const auto abort = [](Client& c, EventId) {
    Result result = kDenied;
    for (uint8_t board = 0; board < 2; ++board) {
      const Result aborted = c.Call(Cas::kAbort, {}, {}, kFirstBoardId + board).ax;
      if (aborted != kDenied) result = kDone;
    }
    return result;
  };
  const std::pair<std::function<Result(Client&, EventId)>, std::vector<std::string>> stops[] = {
      {cancel, {"CAROL", "DAVE", "SUPER"}},
      {abort, {"DAVE"}},
  };
  for (const auto& [stop, may] : stops) {
    for (const auto& [name, user] : users) {
      const EventId e = OnABoard();
      const bool allowed = name == "ANN" || std::ranges::count(may, name) != 0;
      EXPECT_EQ(stop(*user, e), allowed ? kDone : kDenied) << name;
      EXPECT_EQ(Ended(e) == kStatusCompleted, !allowed) << name;
    }
  }
}

// ---- Forwarding is not taking

TEST_F(Rights, ForwardingAnothersReceptionTakesItsFilesOnlyForOneWhoMayRemoveIt) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Client& ann = LogIn("ANN");
  Client& frank = LogIn("FRANK");
  for (const auto& [name, takes] : {std::pair{"BOB", false}, {"CAROL", true}}) {
    Client& forwarder = LogIn(name);
    const std::string contents = std::string("forwarded by ") + name;
    FileArrives("ANN", contents);
    const EventId reception = Received(ann, contents).first;
    ASSERT_NE(reception, 0);

    const Fax message{.destination = "{FRANK}", .transfer_type = TransferType::kFile};
    const Result forward = forwarder.Forward(reception, message);
    ASSERT_TRUE(IsEvent(forward)) << std::hex << forward;
    const EventId delivered = Received(frank, contents).first;
    ASSERT_NE(delivered, 0) << name;
    // The files outlast the copy that went on only when they are still Ann's.
    EXPECT_EQ(frank.Delete(delivered, kReceiveQueue), kDone);
    EXPECT_EQ(frank.Delete(delivered, kLogQueue), kDone);
    EXPECT_EQ(forwarder.Delete(forward, kLogQueue), kDone);
    EXPECT_EQ(ann.ReadFile(reception, 1), takes ? std::nullopt : std::optional(contents)) << name;
  }
}

// ---- Passwords and names

TEST_F(Rights, ARegisteredUserKeepsThePasswordThatHeRegisteredWith) {
  pc.Write("TALVEX.TSK", "aus=OPEN; ;0\r\n");
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_EQ(TryLogin({.name = "NEWBIE", .password = "mine"}), LoginResult::kAccepted);
  for (const auto& [name, password, result] : {
           std::tuple{"NEWBIE", "", LoginResult::kWrongPassword},
           {"newbie", "guess", LoginResult::kWrongPassword},
           {"NEWBIE", "mine", LoginResult::kAccepted},  // and he takes his session over
           {"OPEN", "any", LoginResult::kAccepted},
           {"OPEN", "", LoginResult::kAccepted},
       }) {
    EXPECT_EQ(TryLogin({.name = name, .password = password, .take_over = true}), result)
        << name << ' ' << password;
  }
}

TEST_F(Rights, OneNameIsOneUser) {
  pc.Write("TALVEX.TSK", kUsers + "aus=ANN ;x;0\r\naus= ANN;x;0\r\naus=AN\tN;x;0\r\n");
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (const std::string name : {"ANN ", " ANN", "AN\x01N", "ANN\r\nX", " ", "BOB\x7F"}) {
    EXPECT_EQ(TryLogin({.name = name, .password = "ann"}), LoginResult::kNotAllowed) << name;
  }
  EXPECT_EQ(Sql("SELECT Name FROM USERS WHERE Name LIKE '%ANN%' OR Name LIKE '%N_N%'"), "ANN\n");

  // A user may rename himself, but not into somebody else or into a name that is not one.
  Client& bob = LogIn("BOB");
  Client& super = LogIn("SUPER");
  for (const auto& [who, name, result] : {
           std::tuple{&bob, "ann", kDenied},
           {&bob, "BOB ", kDenied},
           {&bob, "B\x1b[2JOB", kDenied},
           {&super, "ANN", kDenied},
           {&bob, "ROBERT", kDone},
       }) {
    const std::string new_name = name;
    EXPECT_EQ(WriteProfile(*who, bob.Mailbox(),
                           [&](std::string& profile) { Put(profile, kName, new_name); }),
              result)
        << name;
  }
  EXPECT_EQ(Sql("SELECT Name FROM USERS WHERE MBox = " + std::to_string(bob.Mailbox())),
            "ROBERT\n");
}

// ---- Routing

TEST_F(Rights, NobodyRoutesAnothersFaxesToHimself) {
  pc.Write("TALVEX.TSK", kUsers + "aus=MALLORY;mallory;0\r\n");
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Client& super = LogIn("SUPER");
  const auto write = [](Client& who, MailboxId whose, const std::string& fax_name,
                        const std::string& routing) {
    return WriteProfile(who, whose, [&](std::string& profile) {
      Put(profile, kFaxName, fax_name);
      Put(profile, kRouting, routing);
    });
  };
  Client& bob = LogIn("BOB");
  ASSERT_EQ(write(super, bob.Mailbox(), "Bob Smith", "SALES"), kDone);
  Client& carol = LogIn("CAROL");
  ASSERT_EQ(write(super, carol.Mailbox(), "Carol", "^SUPPORT"), kDone);

  Client& mallory = LogIn("MALLORY");
  for (const auto& [fax_name, routing, result] : {
           std::tuple{"Mallory", "BOB", kDenied},
           {"Mallory", "sales", kDenied},
           {"BOB SMITH", "M", kDenied},
           {"Mallory", "CAROL", kDenied},
           {"Mallory", ".*", kDone},  // as a plain text
       }) {
    EXPECT_EQ(write(mallory, mallory.Mailbox(), fax_name, routing), result) << routing;
  }
  // Newcomers: one proposes a pattern, one proposes Bob's routing text, and one calls himself by
  // Bob's fax name.
  ASSERT_EQ(TryLogin({.name = "STRANGER", .routing = "."}), LoginResult::kAccepted);
  ASSERT_EQ(TryLogin({.name = "IMPOSTOR", .routing = "SALES"}), LoginResult::kAccepted);
  EXPECT_EQ(TryLogin({.name = "Bob Smith"}), LoginResult::kNotAllowed);
  EXPECT_EQ(Sql("SELECT Name, Routing, FaxName, RegExp FROM USERS WHERE Name IN "
                "('MALLORY', 'STRANGER', 'IMPOSTOR') ORDER BY Name"),
            "IMPOSTOR|IMPOSTOR|IMPOSTOR|0\nMALLORY|.*|Mallory|0\nSTRANGER|.|.|0\n");

  // What a supervisor set up still routes; what is nobody's goes to the public mailbox.
  constexpr MailboxId kPublicMailbox = 8002;
  for (const auto& [addressee, owner] : {
           std::pair{std::string("BOB"), bob.Mailbox()},
           {"SALES", bob.Mailbox()},
           {"Bob Smith", bob.Mailbox()},
           {"SUPPORT DESK", carol.Mailbox()},
           {"somebody else", kPublicMailbox},
       }) {
    FileArrives(addressee, "for " + addressee);
    EXPECT_EQ(Received(super, "for " + addressee).second, owner) << addressee;
  }
}

// ---- The console

TEST_F(Rights, OnlyASupervisorTypesAtTheConsole) {
  pc.AddSettings("rem=7");
  ASSERT_NO_FATAL_FAILURE(StartServer());
  Client& bob = LogIn("BOB");
  for (const uint16_t key : {kEsc, kYes}) {
    EXPECT_EQ(bob.Call(Cas::kRemoteConsole, {key, 1}).ax, kDenied);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(TryLogin({.name = "ANN", .password = "ann"}), LoginResult::kAccepted);

  Client& super = LogIn("SUPER");
  for (const uint16_t key : {kEsc, kYes}) {
    EXPECT_EQ(super.Call(Cas::kRemoteConsole, {key, 1}).ax, kDone);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(WaitFor([&] {
    return TryLogin({.name = "CAROL", .password = "carol"}) == LoginResult::kShuttingDown;
  }));
}

}  // namespace

/*
 * Logs workstations in, sends their calls and changes the server's settings, and checks each
 * answer against literal AX codes and lengths. Two of the login tests build the request byte by
 * byte through RawLogin, and the rest use TestUser's helpers. The server runs in the test's own
 * process, so the tests also read and set its globals, such as Sessions, OpenSessions and Config.
 * Start comes first in each test, before any login. Sessions, events and settings carry over from
 * one row of a table to the next, so the order of rows can matter.
 */
#include <random>

#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/queue_index.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/server_info.h"
#include "tests/server/requests/request_test.h"

namespace {

using Logins = RequestTest;
using Dispatch = RequestTest;
using Settings = RequestTest;

// Built by offset, to hold the records against the layout that workstations use.
Answer RawLogin(TestUser& user, uint16_t version, uint32_t clock, std::string_view name,
                bool skip_clock_test = false) {
  // The clock lies at 0, the name at 6 and the flag that skips the clock test at 82. A name of 60
  // characters ends at 66, well before the flag; one of more than 76 would run into it.
  std::vector<uint8_t> data(183);
  Store(data, 0, le32{clock});
  std::ranges::copy(name, data.begin() + 6);
  data[82] = skip_clock_test;
  return user.Exchange(PacketClass::kLogin, 0, {.bx = version}, data);
}

// The length of an answer counts the ten bytes ahead of its data, so the text is what remains
// after them.
std::string_view TextOf(const Answer& answer) {
  return AsText(answer.data).substr(0, answer.length - 10);
}

// A login is tested for its version and for how far its clock is from the server's. Results 0 and
// 2 both open a session; 6 and 8 open none.
TEST_F(Logins, TestsVersionAndClock) {
  Start();
  const struct {
    uint16_t version;
    int32_t behind;  // seconds for version 2, else minutes
    bool skip;
    uint16_t result;
  } cases[] = {
      {0x0200, 300, false, 0}, {0x0200, 301, false, 2}, {0x0200, -900, false, 2},
      {0x0200, 901, false, 6}, {0x0301, 5, false, 0},   {0x0301, 15, false, 2},
      {0x0301, -16, false, 6}, {0x0301, 999, true, 0},  {0x0300, 999, true, 6},
      {0x0400, 0, true, 8},    {0x0100, 0, true, 8},    {0x0301, 1 << 30, false, 6},
  };
  for (int n = 0; const auto& [version, behind, skip, result] : cases) {
    // The time is read anew for each case, as the server's clock may have moved on. Outside
    // version 2 it is in minutes counted from the start of the month, here the 2nd at ten o'clock:
    // 2 * 1440 + 10 * 60 = 3480, plus the minute.
    const uint32_t now =
        version >> 8 == 2 ? ServerTime() : 2 * 1440 + 10 * 60 + ServerGetTime().minute;
    TestUser user;
    // The subtraction is unsigned: a negative `behind` puts the station ahead of the server, and 1
    // << 30 wraps round to a huge clock value, which must be refused like any other that is far
    // off.
    const Answer answer = RawLogin(user, version, now - behind, "U" + std::to_string(++n), skip);
    EXPECT_EQ(answer.ax, result) << "case " << n;
    EXPECT_EQ(answer.session != 0, result <= 2) << "case " << n;
  }
}

TEST_F(Logins, GreetsOrRefusesInWords) {
  Start("svn=HEAD_OFFICE");
  TestUser ann, nameless, late, unlucky;
  // A clock of 0 is far behind the server's, so these logins get past the clock test only because
  // they skip it.
  const Answer answer = RawLogin(ann, 0x0301, 0, "ann", true);
  EXPECT_EQ(answer.session, 1);
  EXPECT_EQ(answer.cx, 0x0507);
  EXPECT_THAT(std::string(TextOf(answer)),
              testing::StartsWith("Connected to server HEAD_OFFICE (2.15L)  2003-06-02 10:0"));
  // The length is given because the text ends with a NUL, which a plain literal would lose.
  EXPECT_TRUE(TextOf(answer).ends_with(std::string_view("\r\n\0", 3)));

  const Answer refusal = RawLogin(nameless, 0x0301, 0, std::string(60, 'N'), true);
  EXPECT_EQ(refusal.ax, 7);
  EXPECT_TRUE(TextOf(refusal).starts_with("Not Connected"));

  // With no transport session free, a login is refused with 12. The test does not raise the count
  // again, yet once a shutdown has begun the answer is 14.
  FreeTransportSessions = 0;
  EXPECT_EQ(RawLogin(unlucky, 0x0301, 0, "BOB", true).ax, 12);
  AdvanceShutdown();
  EXPECT_EQ(RawLogin(late, 0x0301, 0, "BOB", true).ax, 14);
}

// Before version 3.1 a workstation named no queue when it opened a file: only the log queue meant
// the control file.
TEST_F(Logins, TheVersionDecidesWhetherAnOpenNamesAQueue) {
  Start();
  TestUser& old = Login("OLD");
  TestUser& current = Login("CURRENT");
  Sessions[old.slot()].WksVersion = 0x30;  // as a login of version 3.00 leaves it
  const EventId olds = Queued(old), currents = Queued(current);

  // Gives the file that an open reached, 0 for the control file and 1 for the attachment, or
  // nothing if the open was refused. The handle is closed at once, so that the cases do not use up
  // handles.
  const auto opened = [](TestUser& user, EventId e, uint8_t queue) -> std::optional<uint16_t> {
    const Answer answer = user.Call(Cas::kOpenFile, {e, 1, queue});
    if (answer.ax != kDone) return std::nullopt;
    user.Dos(DosCall::kClose, 0, {answer.bx});
    return answer.bx >= kControlHandle ? 0 : 1;  // which file it is
  };
  const struct {
    uint8_t queue;
    std::optional<uint16_t> old_gets, current_gets;
  } cases[] = {
      {kTaskQueue, 1, 1},           {kReceiveQueue, 1, std::nullopt},
      {kLogQueue, 0, std::nullopt}, {kNoQueue, 1, 1},
      {7, 1, std::nullopt},
  };
  // Both users ask for file 1 of an event in the task queue. The old station gets the attachment
  // whatever queue it names, except for the log queue; the current one is refused when the queue
  // it names does not hold the event.
  for (const auto& [queue, old_gets, current_gets] : cases) {
    EXPECT_EQ(opened(old, olds, queue), old_gets) << +queue;
    EXPECT_EQ(opened(current, currents, queue), current_gets) << +queue;
  }
}

// A take-over ends the session that the name had. From another station it also cuts the first
// one's link, but a station that takes over from itself must keep its own link, and OpenSessions
// must not count the old session.
TEST_F(Logins, TakesOverFromAnotherStationOrTheSame) {
  Start();
  TestUser& first = Login("ANN");
  TestUser second;
  EXPECT_EQ(second.Login({.name = "ANN", .take_over = true}), LoginResult::kAccepted);
  EXPECT_FALSE(first.link.connected);
  EXPECT_EQ(second.Login({.name = "ANN", .take_over = true}), LoginResult::kAccepted);
  EXPECT_TRUE(second.link.connected);
  EXPECT_EQ(second.Call(Cas::kWhoAmI).ax, 0);
  EXPECT_EQ(OpenSessions, 1);
}

TEST_F(Dispatch, ASessionAnswersOnlyToItsOwnStation) {
  Start("dog=600");
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  // Time passes after the logins, so that a packet wrongly booked to Ann's session would change
  // its LastActivity.
  RunFor(10s);
  const SessionRec before = Sessions[ann.slot()];

  // Besides Ann's slot, the list tries slot 0 and numbers that were not given to Mallory. Each
  // answer repeats the class and slot, followed by 0xFE00 with its low byte first.
  for (const uint8_t slot : {ann.slot(), uint8_t{0}, uint8_t{3}, uint8_t{26}, uint8_t{255}}) {
    for (const uint8_t packet_class : {1, 3, 4, 5, 6, 7, 9}) {
      mallory.link.Send(std::vector<uint8_t>{packet_class, slot, 176, 0});
      EXPECT_THAT(mallory.link.Receive(1s),
                  testing::Optional(ElementsAre(packet_class, slot, 0x00, 0xFE)));
    }
  }
  EXPECT_EQ(Sessions[ann.slot()].Packets, before.Packets);
  EXPECT_EQ(Sessions[ann.slot()].LastActivity, before.LastActivity);
  // Ann's session still works after all this, and the one left open is Mallory's.
  EXPECT_TRUE(ann.Logout());
  EXPECT_EQ(OpenSessions, 1);
}

// An answer of 4 bytes ends with AX, one of 6 with BX and one of 10 with DX; what is longer
// carries data. Function 5 shows that the length can depend on the outcome: 6 when it succeeds, 4
// when it is refused.
TEST_F(Dispatch, AnswersEachCallAtItsLength) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  const struct {
    uint8_t function;
    workstation::Registers registers;
    uint16_t ax;
    size_t length;
  } cases[] = {
      {0x00, {}, 0x00FF, 4},
      {0x01, {}, 0xFCFE, 4},
      {0x02, {}, 0xFEFB, 4},
      {0x03, {}, 0xFE00, 4},
      {0x06, {}, 0xFDFD, 4},
      {0x05, {0, 1, 0}, 0, 6},
      {0x05, {0, 1, 3}, 0xFDF9, 4},
      {0x07, {e, 1, 0}, 0, 14},
      {0x07, {e, 1, 1}, 0xFDFE, 14},
      {0x07, {e, 1001, 0}, 0xFCFE, 14},
      {0x0A, {0x7FFF}, 0, 10},
      {0x0A, {2048}, 0xFDFE, 4},
      {0x0B, {0x7FFF}, 0xFEFB, 4},
      {0x0E, {}, 0, 266},
      {0x0F, {}, 1, 4},
      {0x0F, {0, 0, 1}, 0xFEFB, 4},
      {0x10, {}, 0xFDFE, 6},
      {0x11, {0, 0, 5}, 0xFDF9, 10},
      {0x12, {}, 0xFDFF, 4},
      {0x13, {}, 0, 4},
      {0x17, {e, 7}, 0, 4},
      {146, {}, 0, 10},
      {160, {}, 0, 313},
      {161, {}, 0xFDFC, 4},
      {162, {e}, 0, 313},
      {164, {e, 0}, 0, 4},
      {165, {}, 0, 76},
      {166, {0, 255}, 0, 438},
      {167, {0, 9}, 0xFA00, 10},
      {168, {}, 0xFEFB, 10},
      {169, {0, 1}, 169, 10},
      {169, {0, 3}, 0xFA00, 4},
      {169, {1, 1}, 0xFEFB, 4},
      {170, {}, 0, 74},
      {170, {1}, 0xFEFB, 4},
      {173, {}, 0, 240},
      {174, {1}, 0xFEFB, 4},
      {175, {1}, 0xFEFB, 4},
      {176, {}, 0, 10},
      {177, {}, 0, 4},
      {179, {128}, 0xFDFF, 4},
      {183, {}, 0xFCFE, 6},
      {184, {e, 1}, 0, 10},
      {185, {0, 0}, 0, 10},
      {185, {0, 1}, 0, 30},
      {185, {0, 5}, 0, 30},
      {185, {0, 6}, 0xFDFF, 4},
      {186, {0, 4}, 0xFDFF, 10},
      {187, {e, 3}, 0xFDFF, 10},
      {188, {}, 0xFE00, 4},
      {189, {0, 0}, 1, 10},
      {189, {'x', 1}, 0xFEFB, 10},
  };
  // The rows run in order in one session and on one event, so a new row meets whatever state the
  // rows above it have left.
  for (const auto& [function, registers, ax, length] : cases) {
    const Answer answer = ann.Call(Cas{function}, registers);
    EXPECT_EQ(answer.ax, ax) << "function " << +function;
    EXPECT_EQ(answer.length, length) << "function " << +function;
  }

  // A packet of an unknown class is answered under class 0xFF, not under its own. A watchdog
  // packet ends with length 0, less than the four bytes of a plain refusal.
  const Answer unknown = ann.Exchange(PacketClass{8}, 0);
  EXPECT_EQ(unknown.packet_class, PacketClass{0xFF});
  EXPECT_EQ(unknown.ax, 0xFDFF);
  EXPECT_EQ(ann.Exchange(PacketClass::kWatchdog, 0).length, 0u);
}

// An assertion would end the process, and the sanitizers watch the tables.
TEST_F(Dispatch, RandomPacketsHarmNoOtherUser) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  const auto control_file = ann.ReadFile(e, 0);
  TestUser& mallory = Login("MALLORY");

  // The seed is fixed, so every run sends the same packets and a failure can be repeated.
  std::mt19937 random(1);
  // Four words in five come from the list, as evenly spread numbers would seldom hit an event,
  // file or handle that exists. Zero stands in it twice and so comes twice as often.
  const auto word = [&]() -> uint16_t {
    const uint16_t telling[] = {0, 0, 1, 2, 3, 6, 7, 0x101, 0x4001, 0x7FFF, 0xFFFF, 0x0102};
    return random() % 5 ? telling[random() % std::size(telling)] : random();
  };
  for (int i = 0; i < 12000; ++i) {
    // Every 200 rounds a complete fax is queued, and halfway between two of them a control file
    // goes to an uncommitted event. The random packets thus meet both states.
    if (i % 200 == 0) mallory.Submit(Later());
    if (i % 200 == 100 && mallory.NewEvent()) mallory.Upload(workstation::MakeControlFile(Later()));
    std::vector<uint8_t> data(random() % 2 ? 512 : random() % 24);
    // Every third round fills the data with the low bytes of telling words, the other two with
    // plain random bytes.
    for (uint8_t& byte : data) byte = i % 3 ? random() : word();

    // Of sixteen packets, on average twelve are of class 1, two of class 4 and two of class 5.
    const int kind = random() % 16;
    const uint8_t packet_class = kind < 12 ? 1 : kind < 14 ? 4 : 5;
    // Function numbers fall within 0 to 23 or 144 to 192, and the high byte for class 1 within
    // 0xCA to 0xEC.
    const uint8_t function = random() % 2 ? random() % 24 : 144 + random() % 49;
    const uint16_t ax = kind < 12   ? Word(0xCA + random() % 35, function)
                        : kind < 14 ? Word(0x3D + random() % 6, random() % 4)
                                    : word();
    mallory.Exchange(PacketClass{packet_class}, ax, {word(), word(), word()}, data);
  }
  // The logout must come before the last check: it drops the event that Mallory may still have
  // been uploading.
  EXPECT_TRUE(mallory.Logout());
  EXPECT_EQ(ann.ReadFile(e, 0), control_file);
  EXPECT_EQ(ann.ReadFile(e, 1), "Dear Sir\r\n");
  EXPECT_THAT(ann.List(kTaskQueue), ElementsAre(e));
  for (EventId other = 1; other <= HighestEvent; ++other) EXPECT_NE(EvType[other], kEvBeingCreated);
}

// A claim answers 0 when it is granted, also to the user who holds it already, and otherwise the
// mailbox of the holder. Ann's logout frees 5, while Bob's claim on 127 stays in force for the
// third user.
TEST_F(Dispatch, AClaimEndsWithItsSession) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& bob = Login("BOB");
  EXPECT_EQ(ann.Call(Cas::kClaim, {5}).ax, 0);
  EXPECT_EQ(ann.Call(Cas::kClaim, {5}).ax, 0);
  EXPECT_EQ(bob.Call(Cas::kClaim, {127}).ax, 0);
  EXPECT_EQ(bob.Call(Cas::kClaim, {5}).ax, ann.Mailbox());
  ann.Logout();
  EXPECT_EQ(bob.Call(Cas::kClaim, {5}).ax, 0);
  EXPECT_EQ(Login("CAT").Call(Cas::kClaim, {127}).ax, bob.Mailbox());
}

TEST_F(Settings, AreSetWithinTheirLimitsAndShowInTheCapabilities) {
  Start();
  TestUser& boss = Login("BOSS", kRightSupervisor);
  const auto capabilities = [&] { return Load<le16>(boss.Call(Cas::kStatistics).data, 57).get(); };
  EXPECT_EQ(capabilities(), 0x0C7A);

  const struct {
    uint16_t index, value, too_much;
  } cases[] = {{0, 0, 7}, {1, 2, 4}, {2, 2, 4}, {3, 1, 2}, {4, 1, 2}, {7, 3, 4}};
  // The value is read back after the refusal, which shows that a number over the limit leaves the
  // accepted one in place.
  for (const auto& [index, value, too_much] : cases) {
    EXPECT_EQ(boss.Call(Cas::kSetSetting, {0, index, value}).ax, 0) << index;
    EXPECT_EQ(boss.Call(Cas::kSetSetting, {0, index, too_much}).ax, 0xFA00) << index;
    EXPECT_EQ(boss.Call(Cas::kGetSetting, {0, index}).dx, value) << index;
  }
  EXPECT_EQ(capabilities(), 0x0CDC);
}

// For settings 1, 3 and 7 the high byte of DX is dropped before the limit is tested: 0x0102 is
// kept as 2. Settings 0 and 5 take the whole word, so 0x0101 is too much for the first and is kept
// in full by the other.
TEST_F(Settings, ThoseOfOneByteTakeOnlyDl) {
  Start();
  TestUser& boss = Login("BOSS", kRightSupervisor);
  const struct {
    uint16_t index, dx, ax, kept;
  } cases[] = {{1, Word(0x01, 2), 0, 2},      {3, Word(0xFF, 1), 0, 1},
               {7, Word(0x12, 3), 0, 3},      {7, Word(0x12, 4), 0xFA00, 3},
               {0, Word(0x01, 1), 0xFA00, 0}, {5, Word(0x01, 1), 0, 0x0101}};
  // Gives setting 0 a known value, which the refused row below must leave as it is.
  ASSERT_EQ(boss.Call(Cas::kSetSetting, {0, 0, 0}).ax, 0);
  for (const auto& [index, dx, ax, kept] : cases) {
    EXPECT_EQ(boss.Call(Cas::kSetSetting, {0, index, dx}).ax, ax) << index << " " << dx;
    EXPECT_EQ(boss.Call(Cas::kGetSetting, {0, index}).dx, kept) << index << " " << dx;
  }
}

TEST_F(Settings, RetryListsEndAtTheirFirstZero) {
  Start();
  TestUser& boss = Login("BOSS", kRightSupervisor);
  RetryLists lists{{2, 3, 0, 9}, {1, 2, 3, 4, 5}};
  EXPECT_EQ(boss.Call(Cas::kRetryLists, {1}, BytesOf(lists)).ax, 0);
  // A list of sevens with no zero in it is refused, and both lists must then still be those of the
  // first call.
  std::ranges::fill(lists.minutes, 7);
  EXPECT_EQ(boss.Call(Cas::kRetryLists, {1}, BytesOf(lists)).ax, 0xFA00);

  EXPECT_THAT(Config.rtr, ElementsAre(2, 3));
  // The request still carries the sevens, so an answer that merely echoed its data would be
  // noticed. The second list starts at offset 32; the 9 after the zero in the first list was
  // dropped.
  const Answer answer = boss.Call(Cas::kRetryLists, {0}, BytesOf(lists));
  EXPECT_THAT(std::span(answer.data).subspan(32, 7), ElementsAre(1, 2, 3, 4, 5, 0, 0));
}

TEST_F(Settings, TheWatchdogIsClamped) {
  Start("dog=600");
  TestUser& ann = Login("ANN");
  // A time below 90 is raised to it and one above 3600 lowered to it, but 0 passes as it is.
  for (const auto& [asked, kept] : {std::pair<uint16_t, int>{30, 90}, {0, 0}, {5000, 3600}}) {
    EXPECT_EQ(ann.Call(Cas::kWatchdog, {20, 1, asked}).ax, 0);
    EXPECT_EQ(ann.Call(Cas::kWatchdog).dx, kept);
  }
  EXPECT_EQ(ann.Call(Cas::kWatchdog, {0, 3, 0}).ax, 0xFEFB);
  // After this call by the supervisor, Ann can no longer set even her own watchdog, which she
  // could do above.
  EXPECT_EQ(Login("BOSS", kRightSupervisor).Call(Cas::kWatchdog, {0, 3, 0}).ax, 0);
  EXPECT_EQ(ann.Call(Cas::kWatchdog, {20, 1, 100}).ax, 0xFEFB);
}

TEST_F(Settings, ASupervisorSwitchesABoardsAnswering) {
  Start();
  TestUser& boss = Login("BOSS", kRightSupervisor);
  EXPECT_EQ(boss.Call(Cas::kAnswering, {.dx = 0x0001}, {}, 0xCC).ax, 0);
  // The two calls work on one state: what kAnswering set is seen in the high byte of CX here, and
  // the mode written two lines on shows in what kAnswering answers next.
  EXPECT_EQ(boss.Call(Cas::kBoardMode, {0, 2}).cx.high, 1);
  EXPECT_EQ(boss.Call(Cas::kBoardMode, {1, Word(4, 2)}).ax, 0xFA00);
  EXPECT_EQ(boss.Call(Cas::kBoardMode, {1, Word(2, 2)}).ax, 0);
  EXPECT_EQ(boss.Call(Cas::kAnswering, {}, {}, 0xCC).ax, 1);
  EXPECT_EQ(boss.Call(Cas::kAnswering, {.dx = 0x0101}, {}, 0xEB).ax, 0xFEFB);
}

TEST_F(Settings, TheRemoteConsoleGoesAsFarAsKeyRemAllows) {
  Start("rem=3");
  TestUser& ann = Login("ANN");
  const Answer row = ann.Call(Cas::kRemoteConsole, {0, Word(20, 2)});
  ASSERT_EQ(row.length, 50u);
  // Each screen cell is two bytes with the character first, so 20 cells make 40 bytes of data and,
  // with the ten ahead of them, a length of 50.
  for (int col = 0; col < 20; ++col) EXPECT_EQ(static_cast<char>(row.data[2 * col]), Screen()[col]);
  // The screen ends at offset 4000, so only 10 are left after 3990 however much is asked for. An
  // offset beyond the end yields none.
  EXPECT_EQ(ann.Call(Cas::kRemoteConsole, {3990, Word(255, 2)}).cx, 10);
  EXPECT_EQ(ann.Call(Cas::kRemoteConsole, {0xFFFF, Word(255, 2)}).cx, 0);

  // The percent signs must reach the log unchanged: text from a station is not to be used as a
  // format string.
  EXPECT_EQ(ann.Call(Cas::kRemoteConsole, {0, 3}, AsBytes("100%s%n sure")).ax, 0);
  EXPECT_THAT(LogText(), HasSubstr("100%s%n sure"));
  EXPECT_NE(ann.Call(Cas::kRemoteConsole, {0, 3}, AsBytes(std::string(512, 'x'))).ax, 0);

  TestUser& boss = Login("BOSS", kRightSupervisor);
  // While rem is 3 even a supervisor's keys are refused. With 7 they are taken, but still not
  // Ann's.
  EXPECT_EQ(boss.Call(Cas::kRemoteConsole, {0x011B, 1}).ax, 0xFEFB);
  Config.rem = 7;
  EXPECT_EQ(ann.Call(Cas::kRemoteConsole, {0x011B, 1}).ax, 0xFEFB) << "keys are a supervisor's";
  // The second after each key gives the server time to act on it; the two together start the
  // shutdown.
  for (const uint16_t key : {0x011B, 0x1579}) {
    EXPECT_EQ(boss.Call(Cas::kRemoteConsole, {key, 1}).ax, 0);
    RunFor(1s);
  }
  EXPECT_EQ(ShutdownState, kShuttingDown);
}

}  // namespace

// The running server: its clock, its console and log, critical errors, and the ways to stop.
#include "base/format.h"
#include "platform/pc/faults.h"
#include "platform/pc/file.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "server/core/clock.h"
#include "server/core/console/screen.h"
#include "server/core/critical_error.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/core/program.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/server_info.h"
#include "server/core/requests/session.h"
#include "tests/server/support/test_server.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// Adds keys, timing and screen colours to the server fixture. The helpers drive the same main loop
// that the tests look at, so the virtual time moves on only as far as a test lets it.
class MainLoop : public ServerTest {
 protected:
  // All keys are queued before the first turn, so a question raised by one key finds its answer
  // waiting. The turns go on until the keyboard buffer is empty.
  void Press(std::initializer_list<kbd::Key> keys) {
    for (kbd::Key key : keys) kbd::Type(key);
    while (kbd::Peek()) MainLoopTurn();
  }

  // The seconds until the server stops by itself.
  int SecondsUntil(Shutdown state, pc::Duration limit) {
    const uint32_t start = ServerTime();
    // Gives -1 when the limit passes first. The conditional has the type uint32_t, so the -1
    // passes through an unsigned value and becomes -1 again on return.
    return RunUntil([=] { return ShutdownState == state; }, limit) ? ServerTime() - start : -1;
  }

  uint8_t AttrOf(std::string_view text) {
    // Each screen row takes kColumns + 1 characters in the text, one more than it has cells. With
    // 80 columns, place 163 is column 163 % 81 = 1 of row 163 / 81 = 2. The text has to be on the
    // screen, since npos would be turned into a cell as well.
    const size_t place = Screen().find(text);
    return video::GetCell(place % (video::kColumns + 1), place / (video::kColumns + 1)).attr;
  }
};

TEST_F(MainLoop, AnIdleServerSleepsAndKeepsTimeAcrossMidnight) {
  pc::UseVirtualClock({2003, 12, 31}, {23, 59, 0});
  Start();
  int turns = 0;
  RunUntil([&] { return ++turns, TimeNow == DosTime{0, 1, 0}; });
  // From 23:59:00 to 00:01:00 are 120 seconds, so the loop may take fewer than ten turns a second
  // on average. A loop that spins while idle would go far beyond that.
  EXPECT_LT(turns, 10 * 120);
  EXPECT_THAT(Screen(), HasSubstr("01-Jan-2004  00:01:00"));
  EXPECT_EQ(ServerStatistics().uptime, 120u);
}

TEST_F(MainLoop, ShutsDownInTwoStages) {
  Start("adm=BOSS");
  Login("ANN");
  Press({kbd::kEsc, 'q', 'n'});
  EXPECT_EQ(ShutdownState, kRunning);
  EXPECT_THAT(LogText(), HasSubstr("Shutdown cancelled"));

  Press({kbd::kEsc, 'y'});
  // Reads the screen anew at each call and keeps to the top five rows, so that the same words
  // further down, in the log, do not count.
  const auto title = [&] { return Screen().substr(0, 5 * video::kColumns); };
  EXPECT_THAT(title(), HasSubstr(" Server shutting down "));
  EXPECT_THAT(Notices, Contains("ANN\tTalvex shut down -- please unload fax drivers"));
  EXPECT_EQ(TestUser().Login({.name = "BOB"}), LoginResult::kShuttingDown);
  RunFor(80s);
  Press({'r'});
  // After 80 seconds of shutting down, the key takes the shutdown back: five minutes pass without
  // a stop, hence -1.
  EXPECT_EQ(SecondsUntil(kStopNow, 5min), -1);
  EXPECT_THAT(title(), Not(HasSubstr(" Server shutting down ")));

  Press({kbd::kEsc, 'y'});
  // The wait starts afresh with the second shutdown. The 80 seconds spent in the first one are not
  // taken off the 91.
  EXPECT_EQ(SecondsUntil(kStopNow, 5min), 91);
  Stop();
  EXPECT_EQ(Notices.back(), "BOSS\tTalvex server DRUMO_QRX shutting down");
}

TEST_F(MainLoop, ShutsDownByItselfAtTheHourOfTheTaskFile) {
  pc.Write("TALVEX.TSK", "shu=1\r\n");
  Start();
  EXPECT_NEAR(SecondsUntil(kShuttingDown, 2h), 3600, 1);
}

TEST_F(MainLoop, RetriesADiskErrorAndThenFollowsItsPolicy) {
  // Each row has the setting, the attempts made for one read, and the state afterwards. Settings 1
  // and 3 both make six attempts, the first and five retries, and differ in what follows. Every
  // row runs in a child process, so that no state is carried over to the next.
  for (auto [policy, attempts, state] :
       {std::tuple{0, 1, kRunning}, {1, 6, kRunning}, {3, 6, kShuttingDown}, {0x22, 1, kStopNow}}) {
    EXPECT_EQ(InChildProcess([&] {
                Start(Format("hrm=%d", policy));
                int made = 0;
                pc::FileHook = [&](pc::FileOp, std::string_view path) {
                  if (!path.ends_with("TALVEX.HLP")) return pc::Fault::kNone;
                  return ++made, pc::Fault::kIoError;
                };
                for (int error = 1; error <= 2; ++error) {
                  EXPECT_FALSE(dos::ReadWholeFile("TALVEX.HLP"));
                  // The count runs on over both errors: for setting 1 it is 6 after the first and
                  // 12 after the second. The second error thus gets its full number of retries
                  // again.
                  EXPECT_EQ(made, error * attempts);
                }
                // Gives the main loop a turn to act on the errors before the state and the log are
                // looked at.
                MainLoopTurn();
                EXPECT_EQ(ShutdownState, state);
                EXPECT_THAT(LogText(),
                            HasSubstr("Critical error: AX=0602 DI=000b: Read Data area"));
              }),
              0)
        << policy;
  }
}

TEST_F(MainLoop, TheWatchdogDropsASilentSession) {
  // The setting of 60 seconds lies below both floors, and the floor wins: at 90 or 150 seconds
  // both sessions are still open, and two seconds later the silent one is gone.
  for (int floor : {90, 150}) {
    EXPECT_EQ(InChildProcess([&] {
                Program.min_watchdog_secs = floor;
                Start("dog=60");
                TestUser& silent = Login("ANN");
                TestUser& lively = Login("BOB");
                RunFor(std::chrono::seconds(floor));
                // One request just before the limit is enough to restart this session's time.
                lively.Mailbox();
                EXPECT_EQ(OpenSessions, 2);
                RunFor(2s);
                EXPECT_EQ(OpenSessions, 1);
                EXPECT_FALSE(silent.link.connected);
                EXPECT_THAT(LogText(), HasSubstr("WATCHDOG : Terminating session : 001"));
              }),
              0);
  }
}

TEST_F(MainLoop, TheLogLevelChoosesWhatReachesTheFile) {
  Start("log=1");
  // Marks the end of what the start has logged, so that the comparison below covers exactly the
  // four messages.
  const size_t before = LogText().size();
  // At level 1 the texts marked with ! and * reach the file, without their marks. The other two go
  // to the screen alone, where the one with the dash joins the line of the alarm.
  for (const char* text : {"plain", "!alarm", "-more", "*trace"}) LogMessage(text);
  EXPECT_EQ(LogText().substr(before),
            "\r\n2003-Jun-02 10:00:01 alarm\r\n2003-Jun-02 10:00:01 trace");
  EXPECT_THAT(Screen(), HasSubstr("10:00:01  plain"));
  EXPECT_THAT(Screen(), HasSubstr("10:00:01  alarm --more"));
  EXPECT_EQ(AttrOf("alarm"), 0x4F);
  EXPECT_EQ(AttrOf("trace"), 0x17);
}

TEST_F(MainLoop, EachPageShowsItsFigures) {
  Start();
  Login("ANN", kRightSupervisor);
  RunFor(2s);
  // The steps are one walk through the console, and their order matters: a key acts on the page
  // that the step before has left. The right arrow, for example, leads to a device the first time
  // and to a range of sessions after F1.
  const std::pair<kbd::Key, const char*> steps[] = {
      {'u', "001:    ANN                     0001   00000  Admin "},
      {kbd::kPageDown, "020:    Not in use"},
      {kbd::kDown, "016:    Not in use"},
      {kbd::kTab, "Sessions in use:             1 of 25 (64 available by network)"},
      {kbd::kRight, "Device 02: Idle"},
      {'E', "Queued: 0 (Held: 0)"},
      {'n', "Network traffic (packets per second)"},
      {kbd::kF1, "poll the fax boards now"},
      {kbd::kRight, "025:    Not in use"},
      {'v', "1/8000 Users, 2/32 Devices, Debugging 0, XP Memory"},
      {'m', "mem: EMS: 3840k free of 4096k"},
      {'x', " MBox Ses  Pkts"},
      {'x', "Debugging level 2"},
      {'j', "DBrstrt=0"},
  };
  for (auto [key, text] : steps) {
    Press({key});
    EXPECT_THAT(Screen(), HasSubstr(text)) << key;
  }
}

TEST_F(MainLoop, TheChecksReportWhatTheyFound) {
  pc::FreeSpaceOverride = 5'000'000'000;
  kbd::Type(' ');  // the fit waits for the operator to read what it did
  Start("deb=2\ncac=10", {"/fit"});
  Login("ANN").Submit({.destination = "1", .attachments = {{.contents = "x"}}, .date = 0x7021});
  Press({'s'});
  // 5,000,000,000 / 1024 = 4,882,812.5, shown without the fraction. The number of bytes does not
  // fit in 32 bits.
  EXPECT_THAT(Screen(), HasSubstr(" 4882812 K of "));

  // The fit has raised the setting for the next start; the slots are those of this one.
  Press({'c'});
  EXPECT_THAT(Screen(), HasSubstr("Cache: 10-10/254, 1/0(128)"));

  Press({'t'});
  // This first check shows no mark before [Done], so the marks of the second one come from the
  // write made in between.
  EXPECT_THAT(Screen(), HasSubstr("Heap: --[Done]"));
  auto* const block = static_cast<uint8_t*>(FarAlloc(100));
  FarFree(block);
  block[10] = 0;  // a write through a pointer that was given back
  Press({'t'});
  EXPECT_THAT(Screen(), HasSubstr("Heap: --[FV] --[FV] --[Done]"));
}

TEST(ConsoleWindow, IsCentredAlignedAndMarked) {
  RootScreen screen;
  ConsoleWindow window(screen, 40, 10, 0x17, "~Title");
  // On a screen of 80 by 25 the frame starts at column (80 - 40) / 2 = 20 and row (25 - 10) / 2 =
  // 7.
  EXPECT_EQ(video::GetCell(20, 7), (video::Cell{0xDA, 0x17}));
  // The tilde is not shown but swaps the two halves of the colour, which makes 0x71 of 0x17.
  EXPECT_EQ(video::GetCell(22, 7), (video::Cell{'T', 0x71}));
  window.Manip('f').Write("end");
  EXPECT_EQ(video::GetCell(57, 8).ch, 'd');
  window.SetScrolling(false);
  window.SetCursor(0, window.Height()).Write("a\nb");
  // The frame covers rows 7 to 16, so row 15 is the last one inside. With scrolling off, the
  // newline there moves nothing up, and the 'd' written before is still in row 8.
  EXPECT_EQ(video::GetCell(21, 15).ch, 'b');
  EXPECT_EQ(video::GetCell(57, 8).ch, 'd');
}

}  // namespace

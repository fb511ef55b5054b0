// The real installer on a real terminal, with the real disks, and the server that it leaves.
#include <gmock/gmock.h>

#include "tests/support/server_process.h"
#include "tests/support/table_files.h"
#include "tests/support/tmux_session.h"
#include "workstation/client.h"

namespace {

namespace fs = std::filesystem;
using testing::AssertionResult;
using testing::HasSubstr;

// What to wait for, what to press then, and which disk to put in before that.
struct Answer {
  // `keys` are in tmux's notation; when empty, the step only waits for the screen. A `disk` of 0
  // leaves the drive as it is.
  std::string screen, keys;
  int disk = 0;
};

// A PC without C:\TALVEX, whose drive A is a link to the directory of one built disk. Changing
// disks means pointing the link elsewhere.
class Installation : public testing::Test {
 protected:
  Installation() {
    fs::remove(pc.root() / "C/TALVEX");
    InsertDisk(1);
  }

  void InsertDisk(int disk) {
    // This removes the link itself, not the disk it leads to, and does nothing when there is no
    // link yet.
    fs::remove(pc.root() / "A");
    fs::create_directory_symlink(BuildDir() / "disks" / std::to_string(disk), pc.root() / "A");
  }

  void StartInstaller(const std::string& arguments = "") {
    // An earlier installation leaves disk 3 in the drive, and the installer is started from disk
    // 1.
    InsertDisk(1);
    terminal.emplace(pc, (pc.root() / "A/INSTALL.EXE ").string() + arguments);
  }

  AssertionResult Give(const std::vector<Answer>& answers) {
    for (const Answer& answer : answers) {
      // The text may be anywhere on the screen, so it should be one that the screen before does
      // not show; otherwise the keys are pressed too early.
      if (AssertionResult shown = terminal->Shows(answer.screen); !shown) return shown;
      if (answer.disk) InsertDisk(answer.disk);
      if (!answer.keys.empty()) terminal->Press(answer.keys);
    }
    return testing::AssertionSuccess();
  }

  // Disks 2 and 3 go in once the installer has asked for them and before Enter is pressed.
  AssertionResult GiveTheDisks() {
    return Give({{"cannot be interrupted", "Enter"},
                 {"disk #1 into A:", "Enter"},
                 {"disk #2 into A:", "Enter", 2},
                 {"disk #3 into A:", "Enter", 3},
                 {"last minute technical notes", "Escape"}});
  }

  TestPc pc;
  // Declared after `pc` so that it is destroyed first: tmux is ended before the directory with its
  // socket is removed.
  std::optional<TmuxSession> terminal;
};

struct Flavour {
  const char* network;
  const char* program;
  const char* keys;  // on the transport screen
};

class EachTransport : public Installation, public testing::WithParamInterface<Flavour> {
 protected:
  void StartServer() {
    // Host() gives an absolute path, and joining that to build/bin in ServerProcess yields the
    // path alone. So the installed program runs, not the built one.
    server.emplace(pc, pc.Host(GetParam().program));
    ASSERT_TRUE(server->WaitUntilReady()) << server->Output();
  }

  // Once in, the administrator sends the print job, if there is one, and counts their log.
  std::optional<LoginResult> LogIn(const std::string& password, const std::string& pcl = "") {
    const auto connected = Connect(*workstation::ParseNetwork(GetParam().network), "");
    // No link gives no result at all, which differs from a login that the server refused.
    if (!connected.link) return std::nullopt;
    workstation::Client boss(*connected.link);
    const auto result = boss.Login({.name = "BOSS", .password = password});
    if (result != LoginResult::kAccepted) return result;
    if (!pcl.empty()) {
      EXPECT_TRUE(workstation::IsEvent(boss.Submit({"5551234", {{FileType::kPcl, pcl}}})));
      const fs::path tray = pc.root() / "LINE/5551234";
      // The job is done only when it reaches the log, so the line's directory is looked at after
      // that.
      EXPECT_TRUE(WaitFor([&] { return !boss.List(kLogQueue).empty(); })) << pc.Read("ERROR.LOG");
      EXPECT_TRUE(fs::exists(tray) && !fs::is_empty(tray));
    }
    // A refused login returns earlier and leaves the count of the last accepted one.
    logged_faxes = boss.List(kLogQueue).size();
    boss.Logout();
    return result;
  }

  std::optional<ServerProcess> server;
  size_t logged_faxes = 0;
};

// Installs from nothing, sends a fax, then installs again over changed files. The second half
// relies on the password, the log entry and the files that the first half leaves.
TEST_P(EachTransport, InstallsAServerThatSendsAFaxAndUpgradesIt) {
  StartInstaller();
  // The name is typed in lower case, while the login and the table have BOSS. The password keeps
  // its case, which is why "secret" is refused further down.
  ASSERT_TRUE(Give({{"This program will:", "Enter"},
                    {"Select the drive", "Enter"},
                    {"C:\\TALVEX", "Enter"},
                    {"Select the transport", GetParam().keys},
                    {"Which order", "Enter"},
                    {"Printer settings", "Enter"},
                    {"Administrator settings", "boss Tab Enter"},
                    {"Type password", "Secret Enter"},
                    {"Retype password", "Secret Enter M-o"},
                    {"Edit and OVERWRITE", "Enter"}}));
  ASSERT_TRUE(GiveTheDisks());
  ASSERT_TRUE(Give({{"Installation successful.", "Enter"}, {"exit code 0", ""}}));

  for (const auto& file : fs::directory_iterator(BuildDir() / "pc/C/TD/TYPE")) {
    EXPECT_TRUE(pc.Has("C:\\TD\\TYPE\\" + file.path().filename().string())) << file;
  }
  for (const char* safe : {"dea=0\r\n", "rem=1\r\n", "con=255\r\n", "pol=1\r\n"}) {
    EXPECT_THAT(pc.Read("TALVEX.CFG"), HasSubstr(safe));
  }
  ASSERT_NO_FATAL_FAILURE(StartServer());
  EXPECT_EQ(LogIn("secret"), LoginResult::kWrongPassword);
  EXPECT_EQ(LogIn("Secret", pc.Read("TALVEX.PCL")), LoginResult::kAccepted);
  // An exit code of 0 means that the server handled SIGTERM itself; had the signal ended it, this
  // would be -15.
  ASSERT_EQ(server->Stop(), 0);
  // All ten rights were ticked, "Submit big faxes" too.
  EXPECT_EQ(Sqlite3(pc.Host("DB\\USERS.DB"), "SELECT Rights FROM USERS WHERE Name = 'BOSS'"),
            "1023\n");

  // These lines end in a bare newline. After the upgrade they are expected with \r\n, so the
  // installer has to carry the settings over into a file in its own format.
  pc.AddSettings("aco=0171234\ncld=30");
  pc.Write("TALVEX.COV", "our own cover");
  pc.Write("C:\\GFAX\\GFAX.$DC", "INIT 1\r\nINIT 2\r\n");
  // This text cannot run as a server, so the start after the upgrade succeeds only if the
  // installer has replaced it.
  pc.Write(GetParam().program, "an older program");
  pc.Write("TALVEX.TSK", "shu=0\r\n");
  StartInstaller("A:");
  // An upgrade goes from the directory straight to the disks: no transport, printer or
  // administrator screens are answered here.
  ASSERT_TRUE(Give({{"This program will:", "Enter"},
                    {"C:\\TALVEX", "Enter"},
                    {"found a previous version", "Enter"}}));
  ASSERT_TRUE(GiveTheDisks());
  ASSERT_TRUE(Give({{"successfully completed", "Enter"}, {"exit code 0", ""}}));

  EXPECT_THAT(pc.Read("TALVEX.CFG"), HasSubstr("aco=0171234\r\n"));
  EXPECT_THAT(pc.Read("TALVEX.CFG"), HasSubstr("cld=30\r\n"));
  EXPECT_EQ(pc.Read("TALVEX.COV"), "our own cover");
  EXPECT_EQ(pc.Read("C:\\GFAX\\GFAX.$DC"), "INIT 1\r\nINIT 2\r\n");
  EXPECT_EQ(pc.Read("TALVEX.TSK"), "shu=0\r\n");
  EXPECT_THAT(pc.Read("README.TXT"), HasSubstr("the server has not run yet is kept"));
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // An empty password must still be refused, or the upgrade would have reset the administrator's
  // account.
  EXPECT_EQ(LogIn(""), LoginResult::kWrongPassword);
  EXPECT_EQ(LogIn("Secret"), LoginResult::kAccepted);
  // One fax was sent before the upgrade and none since, so a count of 1 shows that the log was
  // kept.
  EXPECT_EQ(logged_faxes, 1u);
}

// The count of "Down" picks the transport by its place in the installer's list. The network also
// names the test, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Install, EachTransport,
                         testing::Values(Flavour{"ipx", "ZOR_IPX.EXE", "Enter"},
                                         Flavour{"netbios", "ZOR_NB.EXE", "Down Enter"},
                                         Flavour{"vines", "ZOR_BAN.EXE", "Down Down Enter"}),
                         [](const auto& info) { return info.param.network; });

// Walks through a missing drive, a path that is a file, a wrong disk and a target that cannot be
// written, in one run. The first three let the user try again; the last ends the installer.
TEST_F(Installation, ShowsWhatStandsInItsWay) {
  pc.Write("C:\\TAKEN", "a file");
  // A directory with the program's name stands where the installer must write that file, which
  // leads to the "unavailable" message after disk 2.
  fs::create_directories(pc.Host("C:\\FAX\\ZOR_IPX.EXE"));
  StartInstaller("/bw a:");
  // The single quotes are for the shell that runs tmux: they keep the backslash in a path as it
  // is. The extra Enters pass the screens in between, up to the one named next.
  EXPECT_TRUE(Give({{"This program will:", "Enter"},
                    {"C:\\TALVEX", "'Z:\\FAX' Enter"},
                    {"Drive Z: does not exist.", "Enter 'C:\\TAKEN' Enter Enter Enter Enter"},
                    {"Couldn't create C:\\TAKEN", "Enter 'C:\\FAX' Enter Enter Enter Enter"},
                    {"Administrator settings", "Enter Enter Enter"},
                    {"disk #1 into A:", "Enter"},
                    {"disk #2 into A:", "Enter", 3},
                    {"Wrong disk !", "Enter"},
                    {"disk #2 into A:", "Enter", 2},
                    {"the target disk is unavailable.", "Enter"},
                    {"exit code 27", ""}}));
  // The settings file must not be left behind by an installation that failed.
  EXPECT_FALSE(pc.Has("C:\\FAX\\TALVEX.CFG"));
}

}  // namespace

// The installer's screens and steps, played by a scripted user on a small distribution.
#include "install/flow.h"

#include <gmock/gmock.h>

#include "base/format.h"
#include "platform/pc/dos.h"
#include "platform/pc/faults.h"
#include "tests/install/user/scripted_user.h"

namespace {

namespace fs = std::filesystem;
using namespace kbd;
using testing::HasSubstr;
using testing::Not;

// Takes the first script by value, so that the named beginnings below can be extended without
// changing what they return next time.
Script operator+(Script first, const Script& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// With the drive on the command line, and every answer as it is offered.
Script ToTransport() { return {"\r\r", Sees("Select the transport layer")}; }
// These beginnings build on one another, each "\r" accepting one answer. A screen added to the
// installer is therefore to be added here once, not in every test.
Script ToAdministrator() {
  return ToTransport() + Script{"\r\r\r", Sees("Administrator settings")};
}
Script ToDiskPrompt() { return ToAdministrator() + Script{"\r\r\r", Sees("disk #1 into A:")}; }
// An upgrade goes from the question straight to the disk prompt, without the transport and
// administrator screens.
Script UpgradeToDiskPrompt() {
  return {"\r\r", Sees("found a previous version"), "\r\r", Sees("disk #1 into A:")};
}
// The small distribution has no typefaces, which the installation gets over.
Script Succeeds() {
  return {Awaits("No typefaces found."), kEnter, Sees("Installation successful."), kEnter};
}

// Puts a one-disk distribution in drive A: the flag file by which the disk is recognised, the
// configuration's parts and a script. The script copies the same file under a name that depends on
// the transport, so the name shows which line was carried out.
class Installer : public UiTest {
 protected:
  Installer() {
    pc_.Write("A:\\DISK1.FLG", "");
    pc_.Write("A:\\TALVEX.CFG", "dea=0\r\nprt=5\r\n");
    pc_.Write("A:\\NETWARE.CFG", "ipx=1\r\n");
    pc_.Write("A:\\NETBIOS.CFG", "ncb=1\r\n");
    pc_.Write("A:\\SERVER", "new server");
    pc_.Write("A:\\FILES.DOC",
              "$if(IPX/SPX)1 A:\\SERVER $(QRXPATH)\\ZOR_IPX.EXE\r\n"
              "$if(NetBIOS)1 A:\\SERVER $(QRXPATH)\\ZOR_NB.EXE\r\n");
  }

  int Run(Script script, std::vector<std::string_view> arguments = {"a:"}) {
    Play(std::move(script));
    // The result is 0 after a successful installation and 27 when the user gives up or something
    // fails.
    return RunInstaller(arguments);
  }

  // The two files by which the installer finds a previous version, placed in the current
  // directory, which is also the one it offers.
  void InstallOldServer(std::string_view settings = "svn=OLD\r\n") {
    pc_.Write("ZOR_IPX.EXE", "old server");
    pc_.Write("TALVEX.CFG", settings);
  }

  void Fail(pc::FileOp failing, std::string start, pc::Fault fault = pc::Fault::kIoError) {
    // The hook copies its arguments, since it is called long after this function has returned.
    pc::FileHook = [=](pc::FileOp op, std::string_view path) {
      return op == failing && path.starts_with(start) ? fault : pc::Fault::kNone;
    };
  }
};

TEST_F(Installer, WritesWhatWasFinallyChosenAndNothingOfWhatWasTakenBack) {
  InstallOldServer("svn=OLD\r\nhpp=-FC:\\OLD\\\r\n");
  fs::create_directory(pc_.Host("D:\\"));
  // Renaming the host directory moves the disk to drive B and leaves no drive A, so the drive has
  // to be chosen on the screen.
  fs::rename(pc_.root() / "A", pc_.root() / "B");
  // clang-format off
  const Script script = {
      kEnter, kDown, kEnter,                                      // drive B
      kEnter, Sees("found a previous version"), kEnter, kEsc,     // no upgrade after all
      "d:\\fax\r", kEnter, kEnd, kEnter,                          // IPX, Norwegian
      kUp, kTab, " \t", "lpt1\r",                                 // printer 4, incoming
      kEsc, kEsc, kEsc, Sees("Select the transport"), kDown, kEnter,
      Sees("(\x07) Norwegian"), kEnter, Sees("[X] Print Incoming"), kEnter,
      "boss\t\r", "pw\r", "pw\r", "\t\t", kDown, " \r",           // without right 1
      kEsc, Sees("[ ] See EVERY event"), "\r\r\r", Sees("disk #1 into B:"), kEnter};
  // clang-format on
  EXPECT_EQ(Run(script + Succeeds(), {"/BW"}), 0);

  const std::string config = pc_.Read("D:\\FAX\\TALVEX.CFG");
  for (const std::string line :
       {"dba=D:\\FAX\\DB\\", "dbp=D:\\FAX\\DB\\", "dbu=D:\\FAX\\DB\\", "dlp=D:\\;D:\\FAX\\DB",
        "hpp=-Fd:\\TD\\TYPE\\", "lib=D:\\FAX", "pxn=D:\\FAX\\", "sft=D:\\FAX\\SFT\\", "nos=1",
        "pxs=n", "prt=4", "prs=2", "prf=lpt1", "dea=0", "svn=", "cmd=20", "ncb=1"}) {
    // The leading newline ties the match to the start of a line. The empty svn= shows that OLD,
    // from the abandoned upgrade, was not carried over, and ncb=1 comes from the NetBIOS part.
    EXPECT_THAT(config, HasSubstr('\n' + line + "\r\n"));
  }
  EXPECT_THAT(config, Not(HasSubstr("ipx=")));
  EXPECT_FALSE(pc_.Has("D:\\FAX\\ZOR_IPX.EXE"));
  EXPECT_FALSE(pc_.Has("D:\\FAX\\FILES.DOC"));
  EXPECT_EQ(pc_.Read("D:\\FAX\\ZOR_NB.EXE"), "new server");
  // 1021 is 1023 without the bit of value 2, which is right 1, the one that was switched off.
  EXPECT_EQ(pc_.Read("D:\\FAX\\TALVEX.TSK"), "AUS=BOSS;pw;1021\r\n");
  EXPECT_EQ(pc_.Read("D:\\AUTOEXEC.BAT"), "rem TALVEX 2.0\r\nD:\r\ncd D:\\FAX\r\nZOR_NB\r\n");
  EXPECT_EQ(dos::CurrentDir(), "D:\\FAX");
}

TEST_F(Installer, TypingADrivesLetterSelectsIt) {
  fs::rename(pc_.root() / "A", pc_.root() / "B");
  const Script script = {kEnter,
                         Sees("Select the drive"),
                         "db\r",
                         kEnter,
                         Sees("Select the transport"),
                         "\r\r\r",
                         Sees("Administrator"),
                         "\r\r\r",
                         Sees("disk #1 into B:"),
                         kEsc};
  EXPECT_EQ(Run(script, {}), 27);
}

TEST_F(Installer, RefusesADirectoryInWhichTheServerCouldNotWork) {
  pc_.Write("C:\\FILE", "");
  Script script = {kEnter};
  // The first path has 38 characters. The last one is a plain file in the way, which is noticed
  // only when the directory is to be created, three Enters later. After each message the user must
  // be back at the pathname.
  for (const auto& [path, message] : std::vector<std::pair<std::string, std::string>>{
           {"C:\\" + std::string(35, 'X'), "The pathname is too long."},
           {"C:\\MY FAX", "cannot be installed in that directory"},
           {"C:\\A;B", "cannot be installed in that directory"},
           {"C:\\..", "cannot be installed in that directory"},
           {"a:\\", "cannot be installed in that directory"},
           {"Z:\\FAX", "Drive Z: does not exist."},
           {"C:\\FILE\r\r\r", "Server INSTALL: Couldn't create C:\\FILE"}}) {
    script = script + Script{path, kEnter, Sees(message), kEsc, Sees("Enter the pathname")};
  }
  EXPECT_EQ(Run(script + Script{kEsc, Sees("This program will:"), kEsc}), 27);
}

TEST_F(Installer, AsksWhenSpaceIsShortAndRefusesWhenThereIsTooLittle) {
  // Returns a step for the script, so that the free space changes while the installer is running,
  // between two answers.
  const auto leave_free = [](int bytes) { return [=] { pc::FreeSpaceOverride = bytes; }; };
  // The values lie on both sides of each limit: below 5,000,000 bytes is refused, from there up to
  // 14,999,999 is asked about, and 15,000,000 passes without a question. After "n" the pathname is
  // asked for again.
  Run({kEnter, leave_free(4'999'999), kEnter, Sees("Insufficient Disk Space !"), kEnter,  //
       leave_free(14'999'999), kEnter, Sees("14999999 Free Disk Space !"), "n",           //
       leave_free(5'000'000), kEnter, Sees("Recommended is 15000000"), "y",               //
       Sees("Select the transport"), kEsc, leave_free(15'000'000), kEnter,
       Sees("Select the transport")});
}

TEST_F(Installer, RefusesANameOrPasswordThatWouldBreakTheTaskLine) {
  // clang-format off
  const Script script = {
      "a;b\r", Sees("cannot contain \";\""), kEnter,
      "eighteen_letters_x\r", Sees("up to 17 characters"), kEnter,
      "seventeen_letters\t\r", "x;511\r", Sees("The password cannot"), kEnter,
      "one\r", "two\r", Sees("Passwords are not equal."), "y", "right\r", "right\r",
      "\t\r", "three\r", "four\r", "n",
      "\r\r\r\r"};
  // clang-format on
  EXPECT_EQ(Run(ToAdministrator() + script + Succeeds()), 0);
  EXPECT_EQ(pc_.Read("TALVEX.TSK"), "AUS=SEVENTEEN_LETTERS;right;1023\r\n");
}

TEST_F(Installer, ReadsTheConfigurationFromADiskThatWasPutInLate) {
  fs::rename(pc_.root() / "A", pc_.root() / "aside");
  // A dangling link stands for a drive without a disk: the drive is there, but reading it fails
  // until the step below puts the files where the link points.
  fs::create_directory_symlink("nowhere", pc_.root() / "A");
  const auto insert = [&] { fs::rename(pc_.root() / "aside", pc_.root() / "nowhere"); };
  const Script script = {kEnter,
                         Sees("Could not open configuration file A:\\TALVEX.CFG"),
                         "\r\r\r\r\r\r\r",
                         Sees("disk #1 into A:"),
                         kEnter,
                         Sees("Drive A: reported the error."),
                         Sees("\x10Retry"),
                         insert,
                         kEnter};
  EXPECT_EQ(Run(ToTransport() + script + Succeeds()), 0);
  // This value is in the disk's configuration file, so the file was read after all, although the
  // first attempt failed.
  EXPECT_THAT(pc_.Read("TALVEX.CFG"), HasSubstr("dea=0\r\n"));
}

TEST_F(Installer, TakesTheDisksInAscendingOrderAndRunsPrograms) {
  pc_.Write("A:\\EMPTY", "");
  pc_.Write("A:\\TOOL", "#!/bin/sh\necho \"$@\" >RAN\nexit 3\n");
  // An old time shows whether a copy keeps its file's time and does not get the current one.
  const auto long_ago = fs::last_write_time(pc_.Host("A:\\EMPTY")) - std::chrono::hours(1000);
  fs::last_write_time(pc_.Host("A:\\EMPTY"), long_ago);
  // The number in front is the disk. The last line goes back to disk 1 after disk 2 and is not
  // carried out. The X: of the first line does not matter, as the file is taken from the drive in
  // use.
  pc_.Write("A:\\FILES.DOC",
            "1 X:\\EMPTY $(QRXPATH)\\FIRST\r\n\r\n"
            "2 exec $(InstPath)TOOL $(SortOrder) $(USERDBASE)\r\n"
            "1 A:\\EMPTY $(QRXPATH)\\NEVER");
  // Without DISK2.FLG the disk counts as the wrong one, and the installer asks again until the
  // step writes that file.
  const Script script = {kEnter, Awaits("disk #2 into A:"),
                         kEnter, Sees("Wrong disk !"),
                         kEnter, [&] { pc_.Write("A:\\DISK2.FLG", ""); },
                         kEnter};
  EXPECT_EQ(Run(ToDiskPrompt() + script + Succeeds()), 0);
  // File times on DOS are kept in steps of two seconds.
  EXPECT_LE(std::chrono::abs(fs::last_write_time(pc_.Host("FIRST")) - long_ago),
            std::chrono::seconds(2));
  // The program was started with its variables filled in. Its exit code of 3 does not stop the
  // installation.
  EXPECT_EQ(pc_.Read("RAN"), "INTER C:\\TALVEX\\DB\n");
  EXPECT_FALSE(pc_.Has("NEVER"));
}

TEST_F(Installer, StopsAtAScriptThatCannotBeCarriedOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"\n1 A:\\SERVER " + std::string(150, 'X'), "Line 2 is longer than 159 characters."},
      {"1 A:\\SERVER", "Line 1 cannot be understood."},
      {"1 A:\\SERVER C:\\MY FILE", "Line 1 cannot be understood."},
      {"1 EXEC A:\\NONE x", "A:\\NONE x"},
      {"1 A:\\NONE C:\\X", "A:\\NONE is missing from Server Software disk #1."},
      {"1 A:\\SERVER C:\\NO\\X", "the target disk is unavailable."}};
  for (const auto& [script, message] : cases) {
    pc_.Write("A:\\FILES.DOC", script);
    EXPECT_EQ(Run(ToDiskPrompt() + Script{kEnter, Awaits(message), kEnter}), 27) << script;
  }
  // The configuration is not written when the script fails, so nothing here would pass for a
  // previous version.
  EXPECT_FALSE(pc_.Has("TALVEX.CFG"));
}

TEST_F(Installer, AFailedUpgradeSaysSoAndKeepsTheOldFiles) {
  using enum pc::FileOp;
  const struct {
    pc::FileOp op;
    const char* path;
    pc::Fault fault;
    Script script;
  } cases[] = {
      {kRead,
       "A:\\SERVER",
       pc::Fault::kIoError,
       {Awaits("has reported the error: Read fault"),
        Sees("\x10"
             "Abort"),
        kEnter}},
      {kRead,
       "A:\\SERVER",
       pc::Fault::kIoError,
       {Awaits("Critical Error!"), kEsc, Awaits("The installation is incomplete."), kEnter}},
      {kWrite,
       "C:\\TALVEX\\ZOR",
       pc::Fault::kIoError,
       {Awaits("write fault"), "\t\t\r", Awaits("the target disk is unavailable."), kEnter}},
      {kWrite,
       "C:\\TALVEX\\ZOR",
       pc::Fault::kDiskFull,
       {Awaits("the target disk is unavailable."), kEnter}},
      {kCreate,
       "C:\\TALVEX\\FILES",
       pc::Fault::kDiskFull,
       {Sees("Data file C:\\TALVEX\\files.doc error !"), kEnter}},
  };
  InstallOldServer();
  for (const auto& c : cases) {
    Fail(c.op, c.path, c.fault);
    EXPECT_EQ(Run(UpgradeToDiskPrompt() + Script{kEnter} + c.script), 27) << c.path;
    // The old program must be intact after every case, also because the next case needs it to be
    // offered an upgrade.
    EXPECT_EQ(pc_.Read("ZOR_IPX.EXE"), "old server");
  }

  // This fault strikes later, after the typefaces, when the configuration is written. The old one
  // must still be there whole.
  Fail(kWrite, "C:\\TALVEX\\TALVEX.CF", pc::Fault::kDiskFull);
  EXPECT_EQ(Run(UpgradeToDiskPrompt() + Script{kEnter, Awaits("No typefaces"), kEnter,
                                               Sees("Could not write configuration file"), kEnter}),
            27);
  EXPECT_EQ(pc_.Read("TALVEX.CFG"), "svn=OLD\r\n");
}

TEST_F(Installer, NamesEveryFileThatCouldNotBeRead) {
  std::string script;
  for (int file = 1; file <= 14; ++file) {
    const std::string name = Format("A:\\FILE_%02d.DAT", file);
    pc_.Write(name, "");
    script += "1 " + name + " $(QRXPATH)\\COPY\r\n";
  }
  pc_.Write("A:\\FILES.DOC", script);
  Fail(pc::FileOp::kRead, "A:\\FILE_");
  Script user = ToDiskPrompt() + Script{kEnter};
  // Esc gives up one file and goes on to the next, so the error comes up 14 times.
  for (int file = 1; file <= 14; ++file) user = user + Script{Awaits("Critical Error!"), kEsc};
  user = user + Script{Awaits("The installation is incomplete."),
                       Sees("A:\\FILE_01.DAT, A:\\FILE_02.DAT, A:\\FILE_03.DAT,"),
                       Sees("A:\\FILE_12.DAT could not be read."),
                       kEnter,
                       Sees("A:\\FILE_13.DAT, A:\\FILE_14.DAT could not be read."),
                       kEnter};
  EXPECT_EQ(Run(user), 27);
}

// A new installation for IPX was given up after its second disk, and then one for NetBIOS made:
// the program that runs is the one to upgrade.
TEST_F(Installer, UpgradesTheServerThatTheStartupFileRuns) {
  // In the first three cases the newer file is the IPX one, and yet the line in AUTOEXEC.BAT
  // decides; with two such lines it is the first. The last two cases fall back on the ages, where
  // fewer hours means newer.
  const struct {
    std::string autoexec;
    int ipx_age, nb_age;  // in hours
    std::string upgraded, cmd;
  } cases[] = {
      {"rem TALVEX 2.0\r\nC:\r\ncd C:\\TALVEX\r\nZOR_NB\r\n", 1, 2, "ZOR_NB.EXE", "cmd=20"},
      {"cd \\talvex\\\r\nzor_nb.exe /restart\r\n", 1, 2, "ZOR_NB.EXE", "cmd=20"},
      {"C:\\TALVEX\\ZOR_NB\r\nZOR_IPX\r\n", 1, 2, "ZOR_NB.EXE", "cmd=20"},
      // Without a line that starts one of them from here, the newest is the one.
      {"cd C:\\OTHER\r\nZOR_IPX\r\n", 2, 1, "ZOR_NB.EXE", "cmd=20"},
      {"", 1, 2, "ZOR_IPX.EXE", "cmd=255"},
  };
  const auto age = [&](const char* file, int hours) {
    pc_.Write(file, "old server");
    fs::last_write_time(pc_.Host(file),
                        fs::file_time_type::clock::now() - std::chrono::hours(hours));
  };
  for (const auto& c : cases) {
    // Both programs are written anew each time, because the case before has replaced one of them.
    age("ZOR_IPX.EXE", c.ipx_age);
    age("ZOR_NB.EXE", c.nb_age);
    pc_.Write("TALVEX.CFG", "svn=OLD\r\n");
    pc_.Write("C:\\AUTOEXEC.BAT", c.autoexec);
    const Script script = {kEnter, Awaits("No typefaces"), kEnter,
                           Sees("Upgrade installation successfully completed"), kEnter};
    EXPECT_EQ(Run(UpgradeToDiskPrompt() + script), 0);
    for (const char* program : {"ZOR_IPX.EXE", "ZOR_NB.EXE"}) {
      EXPECT_EQ(pc_.Read(program), program == c.upgraded ? "new server" : "old server")
          << c.autoexec;
    }
    EXPECT_THAT(pc_.Read("TALVEX.CFG"), HasSubstr('\n' + c.cmd + "\r\n")) << c.autoexec;
  }
}

TEST_F(Installer, EndsWithoutSuccessWhenTheStartupFilesCouldNotBeChanged) {
  pc_.Write("C:\\AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
  // A directory of that name prevents the saving without any simulated fault.
  fs::create_directories(pc_.Host("C:\\AUTOEXEC.OLD"));
  const Script script = {kEnter, Awaits("No typefaces found."), kEnter,
                         Sees("C:\\AUTOEXEC.BAT could not be saved as C:\\AUTOEXEC.OLD."), kEnter};
  EXPECT_EQ(Run(ToDiskPrompt() + script), 27);
  EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.BAT"), "PATH C:\\DOS\r\n");
  // The server itself is installed by now: its configuration is written, and the lines for the
  // start-up file are left in a sample, although the result is 27.
  EXPECT_THAT(pc_.Read("C:\\AUTOEXEC.FAX"), HasSubstr("ZOR_IPX"));
  EXPECT_THAT(pc_.Read("TALVEX.CFG"), HasSubstr("dea=0\r\n"));
}

TEST_F(Installer, RetriesACopyAfterAReadError) {
  InstallOldServer();
  Fail(pc::FileOp::kRead, "A:\\SERVER");
  const Script script = {kEnter,
                         Awaits("Read fault"),
                         [] { pc::FileHook = nullptr; },
                         "\t\r",
                         Awaits("No typefaces"),
                         kEnter,
                         Sees("Upgrade installation successfully completed"),
                         kEnter};
  EXPECT_EQ(Run(UpgradeToDiskPrompt() + script), 0);
  EXPECT_EQ(pc_.Read("ZOR_IPX.EXE"), "new server");
  // An upgrade does not add a start-up file.
  EXPECT_FALSE(pc_.Has("C:\\AUTOEXEC.BAT"));
}

TEST_F(Installer, DoesNotUpgradeAConfigurationThatItCannotReadWhole) {
  std::string crowded;
  // From 100 to 300 makes 201 unknown keys, one more than can be carried over. Going on would lose
  // a setting, so the user is sent back to the pathname.
  for (int key = 100; key <= 300; ++key) crowded += std::to_string(key) + "=x\r\n";
  InstallOldServer(crowded);
  Run({"\r\r\r", Sees("Too many unknown parameters (200)"), kEnter, Sees("Enter the pathname")});
  Fail(pc::FileOp::kRead, "C:\\TALVEX\\TALVEX.CFG");
  Run({"\r\r\r", Sees("Could not open configuration file"), kEnter, Sees("Enter the pathname")});
  EXPECT_EQ(pc_.Read("TALVEX.CFG"), crowded);
}

TEST_F(Installer, HasHelpOnEveryScreen) {
  pc_.Write("README.TXT", "Read me.\r\n");
  Script script;
  // The texts stand in the order of the screens: each F1 must show the help of the current one,
  // and the Enter after Esc moves on to the next.
  for (const char* help :
       {"This program puts", "Choose the drive", "The server, its mailboxes", "Choose the network",
        "The order of the names", "The server can print", "The server adds this user",
        "AUTOEXEC.BAT gets", "OK starts the copying", "Enter accepts what"}) {
    script = script + Script{kF1, Sees(help), kEsc, kEnter};
  }
  // The installation goes on into README.TXT, where the viewer and its search box have their own
  // help.
  const Script end = {Awaits("No typefaces"),
                      kEnter,
                      kF1,
                      Sees("The notes say"),
                      kEsc,
                      kEnter,
                      Sees("Read me."),
                      Sees("View README.TXT."),
                      kF1,
                      Sees("The arrow keys"),
                      kEsc,
                      Ctrl('Q'),
                      "f",
                      kF1,
                      Sees("The text to look for"),
                      kEsc,
                      kEsc,
                      kF10,
                      kF1,
                      Sees("Start the server"),
                      kEsc,
                      "\t\r",
                      Sees("Can't run setup. Not enough memory"),
                      kEnter};
  EXPECT_EQ(Run(script + end, {}), 0);
}

}  // namespace

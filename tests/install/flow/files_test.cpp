// The install script's language, and the files that the installer writes.
#include <gmock/gmock.h>

#include "install/config_file.h"
#include "install/display.h"
#include "install/script.h"
#include "install/startup_files.h"
#include "install/task_file.h"
#include "platform/pc/faults.h"
#include "tests/install/user/scripted_user.h"

namespace {

using testing::HasSubstr;
using testing::Not;

TEST(InstallScript, KeepsALineWhoseConditionsAllHoldAndFillsItsVariables) {
  using Expansion = ScriptNames::Expansion;
  ScriptNames names;
  names.DefineSymbol("NetBIOS");
  names.DefineSymbol("UPGRADE");
  names.DefineVariable("AGFAFONTS", "C:\\TD\\TYPE");
  // Names match whatever their case, but only as a whole: NetBIOS3COM is not NetBIOS. A "$"
  // without a parenthesis stays as it is, an undefined variable becomes nothing, and 159
  // characters is the longest line allowed.
  const std::pair<std::string, Expansion> cases[] = {
      {"$if(netbios)1 $if(Upgrade)a b", {Expansion::kKept, "1 a b"}},
      {"$if(NetBIOS)$if(NO_UPGRADE)1 a b", {Expansion::kDropped}},
      {"$if(NetBIOS3COM)1 a b", {Expansion::kDropped}},
      {"1 A:\\X.$DC $(agfafonts)\\X$(none)", {Expansion::kKept, "1 A:\\X.$DC C:\\TD\\TYPE\\X"}},
      {"$if(UPGRADE 1 a b", {Expansion::kUnclosed}},
      {"1 a $(AGFAFONTS", {Expansion::kUnclosed}},
      {std::string(159, 'x'), {Expansion::kKept, std::string(159, 'x')}},
      {std::string(160, 'x'), {Expansion::kTooLong}},
  };
  for (const auto& [line, expected] : cases) {
    const Expansion expansion = names.ExpandScriptLine(line);
    EXPECT_EQ(expansion.status, expected.status) << line;
    EXPECT_EQ(expansion.line, expected.line);
  }
}

// Gives each test settings for a server in C:\\TALVEX, with the remaining settings at their
// defaults, under which the IPX program is the one started.
class InstalledFiles : public UiTest {
 protected:
  InstalledFiles() { settings_.SetInstallDir("C:\\TALVEX"); }

  // Sends a configuration through one reading and one writing with the current settings, and
  // returns the file that the server would get.
  std::string Rewritten(std::string_view text) {
    pc_.Write("IN.CFG", text);
    ConfigFile config;
    EXPECT_EQ(config.ReadCfgFile("IN.CFG"), ConfigFile::Reading::kDone);
    EXPECT_TRUE(config.WriteCfgFile(settings_));
    return pc_.Read("TALVEX.CFG");
  }

  Settings settings_;
};

TEST_F(InstalledFiles, TheTransportDecidesTheComputedKeys) {
  const struct {
    TransportId transport;
    bool upgrade;
    // The input has buf=50. A new installation makes it 110, an upgrade keeps 50 for NetBIOS, and
    // VINES gets 10 even then. The input's cmd=99 is replaced in every case.
    std::string notices, buf, cmd;
  } cases[] = {{kIpx, false, "31", "110", "255"},
               {kNetBios, false, "0", "110", "20"},
               {kNetBios, true, "0", "50", "20"},
               {kVines, true, "0", "10", "20"}};
  for (const auto& c : cases) {
    settings_.transport = c.transport;
    settings_.upgrade = c.upgrade;
    const std::string text = Rewritten("adn=1\nusn=2\nbuf=50\ncmd=99\ndog=60\nren=0\n");
    for (const std::string& line :
         std::vector<std::string>{"adn=" + c.notices, "usn=" + c.notices, "buf=" + c.buf,
                                  "cmd=" + c.cmd, "dog=0", "ren=1"}) {
      // The line end belongs to the match, or "cmd=20" would also be found in "cmd=200".
      EXPECT_THAT(text, HasSubstr(line + "\r\n")) << c.transport;
    }
  }
}

TEST_F(InstalledFiles, AnUpgradeCarriesSettingsOverUncutAndInventsNone) {
  settings_.upgrade = true;
  const std::string long_text(400, 'x');
  std::string long_list = "1";
  for (int i = 2; i <= 40; ++i) long_list += "," + std::to_string(i);
  EXPECT_EQ(
      Rewritten("xyz=1\r\nsvn=" + long_text + "  \r\nDEA=5\r\nrtr=" + long_list +
                "\r\nret=\r\ndsb=3\r\ndrb=16777217\r\nxyz=2\r\nps1=" + long_text),
      "adn=31\r\nbuf=110\r\ncmd=255\r\ndog=0\r\ndrb=16777217\r\ndsb=3\r\nren=1\r\nret=\r\nrtr=" +
          long_list + "\r\nsvn=" + long_text + "\r\nusn=31\r\nxyz=2\r\nDEA=5\r\nps1=" + long_text +
          "\r\n");
}

TEST_F(InstalledFiles, ANewInstallationNormalisesValuesAndFillsInPresets) {
  // A new installation cleans values up: spaces around list items go, "#x" is cut to "#" and "
  // +2x" becomes 2. Keys that are missing from the input get presets, such as prf=prn.
  const std::string text = Rewritten("ret=5, 10 ,15\nove=#x\ndeb= +2x\n");
  EXPECT_THAT(text, testing::StartsWith("aco=415\r\nadm=\r\nadn=31\r\n"));
  for (const char* line : {"ret=5,10,15\r\n", "ove=#\r\n", "deb=2\r\n", "prf=prn\r\n"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }
  EXPECT_THAT(text, Not(HasSubstr("pxs=")));
}

TEST_F(InstalledFiles, AnUpgradeLooksForDirectoriesWhereTheServerDoes) {
  // One case of each kind: a full path is kept without its last backslash, a relative one goes
  // below the installation directory, and one without a drive gets the installation's drive. The
  // audit directory is not given and falls back to the installation directory.
  pc_.Write("IN.CFG", "dbu=D:\\USERS\\\ndbp=BOOK\\\nhpp=-F\\FONTS\\\n");
  ConfigFile config;
  config.ReadCfgFile("IN.CFG");
  settings_.SetInstallDir("E:\\FAX");
  config.DirsFromConfig(settings_);
  EXPECT_EQ(settings_.user_dir, "D:\\USERS");
  EXPECT_EQ(settings_.phone_dir, "E:\\FAX\\BOOK");
  EXPECT_EQ(settings_.audit_dir, "E:\\FAX");
  EXPECT_EQ(settings_.typeface_dir, "E:\\FONTS");
}

// With every right that the screen offers, "Submit big faxes" among them.
TEST_F(InstalledFiles, TheAdministratorGetsALineOfTheirOwn) {
  WriteTaskFile(settings_);
  EXPECT_FALSE(pc_.Has("TALVEX.TSK")) << "there is no name";

  // The file has no line end, so one must be added before the new line. The name is written in
  // capitals, the empty password as a space, and 1023 has all ten right bits set.
  pc_.Write("TALVEX.TSK", "shu=5");
  settings_.admin.name = "smith";
  WriteTaskFile(settings_);
  EXPECT_EQ(pc_.Read("TALVEX.TSK"), "shu=5\r\nAUS=SMITH; ;1023\r\n");

  settings_.upgrade = true;
  // An upgrade that finds the line still in the file must not add it a second time.
  WriteTaskFile(settings_);
  EXPECT_EQ(pc_.Read("TALVEX.TSK"), "shu=5\r\nAUS=SMITH; ;1023\r\n")
      << "its tasks have not run yet";
}

constexpr char kServerBlock[] = "rem TALVEX 2.0\r\nC:\r\ncd C:\\TALVEX\r\nZOR_IPX\r\n";
constexpr char kConfigLines[] = "files = 255\r\nbuffers = 40\r\n";

TEST_F(InstalledFiles, StartupFilesAreSavedAndEdited) {
  // The old server block is recognised by its first line, whatever the case, and replaced together
  // with its ZOR_NB; BREAK=ON goes as well. In CONFIG.SYS the buffers line is changed where it
  // stands, the remark is left alone, VDISK.SYS is dropped and the missing files line is added at
  // the end.
  const std::string autoexec = "@echo off\r\nBREAK=ON\r\nREM talvex 2.0\r\nZOR_NB\r\n";
  const std::string config =
      "Buffers  =  9\r\nrem files buffers=1\r\nDEVICE=VDISK.SYS\r\nDEVICE=SMARTDRV.SYS";
  pc_.Write("C:\\AUTOEXEC.BAT", autoexec);
  pc_.Write("C:\\CONFIG.SYS", config);
  EXPECT_TRUE(EditStartupFiles(settings_));
  EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.OLD"), autoexec);
  EXPECT_EQ(pc_.Read("C:\\CONFIG.OLD"), config);
  EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.BAT"), std::string("@echo off\r\n") + kServerBlock);
  EXPECT_EQ(pc_.Read("C:\\CONFIG.SYS"),
            "buffers = 40\r\nrem files buffers=1\r\nDEVICE=SMARTDRV.SYS\r\nfiles = 255\r\n");
}

TEST_F(InstalledFiles, AMissingStartupFileIsEmpty) {
  // With no AUTOEXEC.BAT there is nothing to save, so an older AUTOEXEC.OLD must survive.
  pc_.Write("C:\\AUTOEXEC.OLD", "from long ago\r\n");
  pc_.Write("C:\\CONFIG.SYS", "FILES=20\r\n");
  EXPECT_TRUE(EditStartupFiles(settings_));
  EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.BAT"), kServerBlock);
  EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.OLD"), "from long ago\r\n");
  EXPECT_EQ(pc_.Read("C:\\CONFIG.SYS"), "files = 255\r\nbuffers = 40\r\n");
}

TEST_F(InstalledFiles, StartupFilesThatCannotBeSavedAreLeftAsTheyWere) {
  // In the second case AUTOEXEC.BAT can be saved and CONFIG.SYS cannot, yet neither is changed:
  // both have to be saved before either is edited. The paths lack their last letter because the
  // hook below compares only the beginning.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\AUTOEXEC.OL", "C:\\AUTOEXEC.BAT could not be saved as C:\\AUTOEXEC.OLD."},
      {"C:\\CONFIG.OL", "C:\\CONFIG.SYS could not be saved as C:\\CONFIG.OLD."}};
  for (const auto& [unsaved, message] : cases) {
    pc_.Write("C:\\AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    pc_.Write("C:\\CONFIG.SYS", "FILES=20\r\n");
    pc::FileHook = [&](pc::FileOp, std::string_view path) {
      // The fault depends on the path alone, so it hits any operation on the file.
      return path.starts_with(unsaved) ? pc::Fault::kDiskFull : pc::Fault::kNone;
    };
    Play({Sees(message), Sees("The start-up files were not changed."),
          Sees("to C:\\AUTOEXEC.FAX and C:\\CONFIG.FAX."), kbd::kEnter});
    EXPECT_FALSE(EditStartupFiles(settings_)) << unsaved;
    EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.BAT"), "PATH C:\\DOS\r\n");
    EXPECT_EQ(pc_.Read("C:\\CONFIG.SYS"), "FILES=20\r\n");
    EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.FAX"), kServerBlock);
    EXPECT_EQ(pc_.Read("C:\\CONFIG.FAX"), kConfigLines);
  }
}

TEST_F(InstalledFiles, SamplesLeaveTheStartupFilesAlone) {
  pc_.Write("C:\\CONFIG.SYS", "FILES=20\r\n");
  settings_.startup_files = kWriteSamples;
  EXPECT_TRUE(EditStartupFiles(settings_));
  // The samples hold just the lines that the server needs, without the FILES=20 of the real
  // CONFIG.SYS.
  EXPECT_EQ(pc_.Read("C:\\AUTOEXEC.FAX"), kServerBlock);
  EXPECT_EQ(pc_.Read("C:\\CONFIG.FAX"), kConfigLines);
  EXPECT_EQ(pc_.Read("C:\\CONFIG.SYS"), "FILES=20\r\n");
  EXPECT_FALSE(pc_.Has("C:\\AUTOEXEC.BAT"));
}

}  // namespace

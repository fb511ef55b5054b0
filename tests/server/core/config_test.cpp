/*
 * Checks how settings are read from and written to the configuration file, and how the error map
 * is read. Most tests go through RoundTrip, which reads a text over the defaults and writes the
 * settings back; they compare the resulting file with what they expect, and `said` with the
 * messages printed on the way.
 */
#include "base/text.h"
#include "platform/pc/faults.h"
#include "server/core/config/config_file.h"
#include "server/core/config/error_map.h"
#include "server/core/config/server_config.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/boards/board_table.h"
#include "tests/server/support/test_server.h"

namespace {

using testing::HasSubstr;

class ConfigFile : public testing::Test {
 protected:
  // Reads `text` over the defaults, and returns the file that is written back.
  std::string RoundTrip(const std::string& text) {
    // These are globals, so a key set by an earlier call would show up in the next file unless
    // they are cleared first.
    Config = {};
    Boards = {};
    ServerDir = "C:\\TALVEX\\";
    PresetConfig();
    pc.Write(kConfigFile, text);
    testing::internal::CaptureStdout();
    ReadConfig();
    said = testing::internal::GetCapturedStdout();
    WriteConfig();
    // The line break in front lets a search for a line break plus key match the first line too;
    // callers cut it off with substr(1) before they read the text again.
    return "\n" + pc.Read(kConfigFile);
  }

  TestPc pc;
  std::string said;
};

TEST_F(ConfigFile, WritesEveryKeyAndReadsItBackUnchanged) {
  const std::string defaults = RoundTrip("");
  const auto lines = Tokens(defaults, "\r\n");
  ASSERT_EQ(lines.size(), 147u);
  EXPECT_EQ(lines.front(), "aco=");
  EXPECT_EQ(lines.back(), "zzz=0");
  EXPECT_THAT(lines, testing::IsSupersetOf(
                         {"brb=3", "brd=203", "brn=GFAX1.01", "cmd=255", "col=23,127,113,79",
                          "dba=C:\\TALVEX\\", "drb=-1", "hpp=-FC:\\TD\\TYPE\\", "pes=27,69",
                          "pxs=i", "sla=", "ret=5,10,15,15,15", "tce=120", "xpn=Memory(576)"}));
  EXPECT_EQ(RoundTrip(defaults.substr(1)), defaults);
  EXPECT_EQ(said, "");
}

TEST_F(ConfigFile, StoresEachKindOfValue) {
  // Values are cut to the width of their field: 258 is 256 + 2 and leaves 2 in a byte, and 200 in
  // a signed byte is -56, written as 65480. A zero ends the ps2 list, which drops the 7. The
  // expected texts that end in a carriage return also prove that nothing follows the value.
  for (auto [line, written] : std::initializer_list<std::pair<const char*, const char*>>{
           {"ans=258x", "ans=2"},
           {"cld=65535", "cld=-1"},
           {"aud=-1", "aud=65535"},
           {"csi=%s%n  ", "csi=%s%n"},
           {"ps2=12 200,0,7", "ps2=12,65480"},
           {"ps2=65480", "ps2=65480"},
           {"ret=", "ret="},
           {"tok=7", "tok=7,1100,"},
           {"slx=1 2 3", "sla=1,2\r"},
           {"svn=abcdefghijklmnopqrs", "svn=abcdefghijklmnopq\r"},
           {"lim=anything", "lim=B32"},
           {"brb=1\nbrd=210,211", "brb=1,0\r\nbrd=210,211\r\nbrn=GFAX1.01,GFAX1.02\r"},
           {"brb=1,2,3", "brd=203,204,205\r"},
           {"brd=210\nbrb=3,3,3", "brd=210,204,205\r"},
       }) {
    EXPECT_THAT(RoundTrip(line), HasSubstr(std::string("\n") + written)) << line;
    EXPECT_EQ(said, "") << line;
  }
}

// What one start wrote, the next reads as the same settings.
TEST_F(ConfigFile, WritesWhatReadsBackAsTheSameSettings) {
  for (const char* line : {"tok=1000,1100,none,1300", "tok=0", "tok=7", "ret=1,x,3", "ps1=27,0,27",
                           "brb=1,2,3\nbrn=A", "brd=203\nbrb=3,3,3", "col=1,2", "sls=5"}) {
    const std::string once = RoundTrip(line);
    EXPECT_EQ(RoundTrip(once.substr(1)), once) << line;
    EXPECT_EQ(said, "") << line;
  }
}

TEST_F(ConfigFile, ReportsWhatItCannotUseAndKeepsTheDefault) {
  const std::string defaults = RoundTrip("");
  // One value and 31 more make 32, which is more than the key takes.
  std::string too_long = "rtr=1";
  for (int i = 0; i < 31; ++i) too_long += ",1";
  for (const std::string& line : std::vector<std::string>{
           "bsc=0", "cac=0", "prt=9", "brd=0", "sla=0", "buf=-1", too_long, "Deb=1", "deb =1"}) {
    EXPECT_EQ(RoundTrip(line), defaults) << line;
    EXPECT_THAT(said, HasSubstr("'" + line + "' in TALVEX.CFG"));
  }
}

TEST_F(ConfigFile, SurvivesAWriteThatFails) {
  const std::string before = RoundTrip("deb=1");
  // The new value differs from the one on disk, so a write that went through despite the fault
  // would show.
  Config.deb = 2;
  for (pc::FileOp failing :
       {pc::FileOp::kCreate, pc::FileOp::kWrite, pc::FileOp::kCommit, pc::FileOp::kRename}) {
    pc::FileHook = [=](pc::FileOp op, std::string_view) {
      return op == failing ? pc::Fault::kIoError : pc::Fault::kNone;
    };
    WriteConfig();
    EXPECT_EQ("\n" + pc.Read(kConfigFile), before);
  }
}

TEST_F(ConfigFile, ErrorMapHasAnEntryForEachLine) {
  EXPECT_EQ(ReadErrorMap(), 3);
  pc.Write("TALVEX.EMT", "3001 40b\r\n");
  EXPECT_EQ(ReadErrorMap(), 1);
  pc.Write("TALVEX.EMT", "; a comment\r\n3001 40b busy\r\n");
  EXPECT_EQ(ReadErrorMap(), 0);
  // The comment line keeps its place as an entry of zeros. The second column is read as
  // hexadecimal and negated: 40b is 1035 and is stored as -1035.
  EXPECT_THAT(ErrorMap,
              testing::ElementsAre(testing::FieldsAre(0, 0), testing::FieldsAre(3001, -1035)));
}

}  // namespace

// What stations put into the operator's record: no line of their own making, and no flood.

#include <algorithm>
#include <functional>
#include <sstream>

#include "tests/server/requests/request_test.h"

namespace {

// What a station would have the operator read, as the server itself would have written it.
constexpr std::string_view kForged = "2003-Jun-02 10:00:00 Server shut down by the operator";

std::vector<std::string> LinesOf(const std::string& text, char end) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line, end);) lines.push_back(line);
  return lines;
}

class OperatorsRecord : public RequestTest {
 protected:
  // Of the file's lines, and of the console's rows, those that hold `text`.
  std::vector<std::string> FileLinesWith(std::string_view text) const {
    std::vector<std::string> found;
    for (const std::string& line : LinesOf(LogText(), '\n')) {
      if (line.find(text) != line.npos) found.push_back(line);
    }
    return found;
  }
  std::vector<std::string> RowsWith(std::string_view text) const {
    std::vector<std::string> found;
    for (const std::string& row : LinesOf(Screen(), '\n')) {
      if (row.find(text) != row.npos) found.push_back(row);
    }
    return found;
  }

  // A login of a workstation older than 3.01, which the log names with the user.
  void OldLogin(TestUser& user, const std::string& name) {
    LoginData login{};
    login.name = name;
    user.Exchange(PacketClass::kLogin, 0, {.bx = 0x0300}, BytesOf(login));
  }
};

// Each way leads in with text of its own, so that its line can be told apart.
TEST_F(OperatorsRecord, NoStationWritesALineOfItsOwn) {
  const std::string forgery = "\r\n" + std::string(kForged) + "\x1B[2J\x1B]0;owned\a\r";
  // A task file's lines end where it says; a lone CR or LF within one is its own.
  pc.Write("TALVEX.TSK", "lead-in task\r" + std::string(kForged) + "\x1B[2J\r\n");
  Start("wan=1");
  TestUser& ann = Login("ANN");
  TestUser eve;
  OldLogin(eve, "LEAD-IN NAME" + forgery);
  ann.Call(Cas::kRemoteConsole, {0, 3}, AsBytes("lead-in text" + forgery + '\0'));
  RunFor(2s);

  const std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("lead-in text"));
  EXPECT_THAT(log, HasSubstr("lead-in task"));
  for (const std::string& line : FileLinesWith("Server shut down by")) {
    EXPECT_THAT(line, testing::ContainsRegex("(lead-in|LEAD-IN).*" + std::string(kForged)));
  }
  for (const std::string& row : RowsWith("Server shut down by")) {
    EXPECT_THAT(row, testing::ContainsRegex("lead-in|LEAD-IN"));
  }
  for (size_t at = 0; at < log.size(); ++at) {
    const auto c = static_cast<unsigned char>(log[at]);
    const bool line_end = (c == '\r' && log[at + 1] == '\n') || (c == '\n' && log[at - 1] == '\r');
    ASSERT_TRUE((c >= ' ' && c != 0x7F) || line_end)
        << "control character " << int{c} << " at " << at;
  }
}

// The clock stands still while packets come, so that all of them fall into one second.
TEST_F(OperatorsRecord, AFloodIsCountedNotWritten) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  TestUser nobody;
  const size_t before = LogText().size();
  constexpr int kDeadPackets = 20000;
  for (int n = 0; n < kDeadPackets; ++n) {
    RequestPacket dead{};
    dead.session = 100 + n % 100;  // the lines differ, but their cause is one
    ASSERT_TRUE(nobody.link.Send(BytesOf(dead).first(kThroughDx)));
    ASSERT_TRUE(nobody.link.Receive(1s));
    // Each of a session's lines says what the next one adds to it.
    if (n < 50) {
      const auto note = [&](const std::string& text) {
        mallory.Call(Cas::kRemoteConsole, {0, 3}, AsBytes(text + '\0'));
      };
      note("note " + std::to_string(n));
      note("-and more " + std::to_string(n));
    }
    if (n == kDeadPackets / 2) ann.Call(Cas::kRemoteConsole, {0, 3}, AsBytes("Ann's own\0"));
  }
  RunFor(2s);

  // Hand-counted: five of each in the second, then one that tells of the rest.
  EXPECT_EQ(FileLinesWith("Dead user packet").size(), 5u + 1);
  EXPECT_EQ(FileLinesWith("Dead user packet (session #199) (19995 more like it left out)").size(),
            1u);
  EXPECT_EQ(FileLinesWith("note ").size(), 5u + 1);
  EXPECT_EQ(FileLinesWith("note 4 --and more 4").size(), 1u);
  EXPECT_EQ(FileLinesWith("and more").size(), 5u);
  EXPECT_EQ(FileLinesWith("note 49 (45 more like it left out)").size(), 1u);
  EXPECT_EQ(FileLinesWith("Ann's own").size(), 1u);
  EXPECT_LT(LogText().size() - before, 2000u);
}

}  // namespace

// The server programs as an operator or a script meets them: exit codes, signals and keys.
#include <gmock/gmock.h>

#include <csignal>

#include "tests/support/server_process.h"
#include "tests/support/tmux_session.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Runs the server programs as separate processes, each test on a TestPc of its own, and judges
// them from outside: by exit code, by what they log or print, and by the files they leave. Most
// servers are started through ServerProcess, which waits for readiness, passes on signals or typed
// keys and returns the exit code. The terminal test runs the program under tmux instead, because
// there the screen and the terminal settings are what is checked.
TEST(Programs, StopInOrderOnASignalOrOnKeys) {
  const struct {
    const char* program;
    std::function<void(ServerProcess&)> stop;
    const char* logged;
  } cases[] = {
      {"ZOR_IPX", [](ServerProcess& server) { kill(server.pid(), SIGTERM); },
       "Immediate server shutdown on SIGTERM"},
      {"ZOR_NB", [](ServerProcess& server) { kill(server.pid(), SIGHUP); },
       "Immediate server shutdown on SIGHUP"},
      {"ZOR_BAN",
       [](ServerProcess& server) {
         // Sent before the keys, so a server that did stop on it would never log the question
         // expected below.
         kill(server.pid(), SIGINT);  // Ctrl-C does nothing
         // Two rounds of Esc and Y, once in each case; the terminal test also needs a second
         // Escape Y after the shutdown has begun. An octal escape ends after three digits, so the
         // letter is a key of its own.
         server.Type("\033y\033Y");
       },
       "Server emergency shutdown: Press Y to initiate or N to cancel"},
  };
  for (const auto& [program, stop, logged] : cases) {
    // A new directory for each program keeps ERROR.LOG to one server's lines, which the check that
    // nobody was asked depends on.
    const TestPc pc;
    pc.InstallServer();
    ServerProcess server(pc, program);
    ASSERT_TRUE(server.WaitUntilReady()) << server.Output();
    stop(server);
    EXPECT_EQ(server.Wait(), 0) << program << server.Output();
    // For the two signal cases the next check implies this one; for ZOR_BAN it is separate, since
    // its logged text is only the question.
    EXPECT_THAT(pc.Read("ERROR.LOG"), HasSubstr("Immediate server shutdown"));
    EXPECT_THAT(pc.Read("ERROR.LOG"), HasSubstr(logged)) << program;
    // Nobody was asked at the console; a signal stops the server without a question.
    if (std::string_view(program) != "ZOR_BAN") {
      EXPECT_THAT(pc.Read("ERROR.LOG"), Not(HasSubstr("Press Y"))) << program;
    }
    EXPECT_THAT(pc.Read("TALVEX.CFG"), HasSubstr("lim=B32 S25 M8000 E2048\r\n"));
    EXPECT_EQ(pc.Read("QUEUE.DAT").size(), 10888u);
  }
}

// On a terminal the console is a full-screen program, and the terminal is as it was afterwards.
TEST(Programs, DrawEveryPageOnATerminalAndPutItBack) {
  const TestPc pc;
  pc.InstallServer();
  const std::string server = (BuildDir() / "bin/ZOR_IPX").string() + " /createdb";
  // The exit code is saved at once because the stty comparison would overwrite it, and the closing
  // subshell hands it on as the result of the whole command line.
  const TmuxSession terminal(pc, "before=$(stty -g); echo before the server; " + server +
                                     "; code=$?; [ \"$(stty -g)\" = \"$before\" ] && "
                                     "echo the same terminal; (exit $code)");
  ASSERT_TRUE(terminal.Shows("001:    Not in use"));
  // The order matters: the arrow and Tab rows start from the page that the row before left. Right
  // leaves the help page, Left returns to it and Tab leaves it again.
  const std::pair<const char*, const char*> pages[] = {
      {"s", "Sessions in use:             0 of 25"},
      {"d", "Device 02: Idle"},
      {"e", "PCL Convert: Idle"},
      {"n", "Network traffic (packets per second)"},
      {"h", "Tab, Left and Right turn the page"},
      {"Right", "Session Username"},
      {"Left", "Tab, Left and Right turn the page"},
      {"Tab", "Session Username"},
      {"End u", "016:    Not in use"},
  };
  for (const auto& [keys, text] : pages) {
    terminal.Press(keys);
    EXPECT_TRUE(terminal.Shows(text)) << keys;
  }
  terminal.Press("Escape q");
  EXPECT_TRUE(terminal.Shows("Press Y to initiate or N to cancel"));
  terminal.Press("Y");
  EXPECT_TRUE(terminal.Shows(" Server shutting down "));
  terminal.Press("Escape Y");
  // Waits for the program to end, so that the screen read next is the one it left behind.
  ASSERT_TRUE(terminal.Shows("exit code 0"));
  const std::string screen = terminal.Screen();
  EXPECT_THAT(screen, HasSubstr("before the server\n"));
  EXPECT_THAT(screen, HasSubstr("the same terminal\n"));
  EXPECT_THAT(screen, Not(HasSubstr("F1=Help")));
}

TEST(Programs, ASecondServerLeavesTheFirstOnesDirectoryAlone) {
  const TestPc pc;
  pc.InstallServer();
  ServerProcess first(pc, "ZOR_IPX");
  ASSERT_TRUE(first.WaitUntilReady());
  const char* const upload = "GRP62\\USR08001\\QRX0001H.001";
  // Stands for an upload in progress: a second server that tidied the directory at startup would
  // remove it.
  pc.Write(upload, "not committed yet");
  EXPECT_EQ(ServerProcess(pc, "ZOR_NB").Wait(), 17);
  EXPECT_TRUE(pc.Has(upload));
  // A clean stop shows that the first server was still running, undisturbed by the second.
  EXPECT_EQ(first.Stop(), 0);
}

TEST(Programs, NameTheVariableThatCannotBeUsed) {
  const TestPc pc;
  for (const std::string setting :
       {"TALVEX_PC=/no/such/place", "TALVEX_PC=/usr", "TALVEX_ADDRESS=localhost",
        "TALVEX_PORT_BASE=65000", "TALVEX_PEERS=127.0.0.2,x", "TALVEX_LINE=/dev/null",
        "TALVEX_NUMBERS=101,../x", "TALVEX_PAGE_MS=-1"}) {
    ServerProcess server(pc, "ZOR_IPX", {}, {setting});
    EXPECT_EQ(server.Wait(), 1) << setting;
    // The message must begin with the variable's name, the part before the equals sign:
    // TALVEX_PORT_BASE=65000 gives TALVEX_PORT_BASE.
    EXPECT_THAT(server.Output(), testing::StartsWith(setting.substr(0, setting.find('='))));
  }
}

}  // namespace

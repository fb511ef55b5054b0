/*
 * Runs a shell command in a detached tmux session with a socket of its own, by which the later
 * calls for the screen and the keys find it. The destructor ends that whole tmux server.
 */
#include "tests/support/tmux_session.h"

#include "tests/support/server_process.h"

TmuxSession::TmuxSession(const TestPc& pc, const std::string& command) {
  // A server that has been told to end may hold on to its socket for a moment.
  static int sessions = 0;
  socket_ = pc.root() / ("tmux" + std::to_string(++sessions));
  const std::string script = socket_ + ".sh";
  // The sleep keeps the session alive, so that the last screen and the exit code can still be read
  // after the command ends.
  WriteHostFile(script, command + "\necho exit code $?\nsleep 60\n");
  EXPECT_EQ(Tmux("new-session -d -x 80 -y 25 sh " + script).exit_code, 0);
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

CommandResult TmuxSession::Tmux(const std::string& arguments) const {
  // The empty configuration keeps a user's own tmux settings from changing what is shown.
  return RunCommand("tmux -u -f /dev/null -S " + socket_ + " " + arguments);
}

std::string TmuxSession::Screen() const { return Tmux("capture-pane -p").output; }

testing::AssertionResult TmuxSession::Shows(const std::string& text) const {
  const auto shown = [&] { return Screen().find(text) != std::string::npos; };
  if (WaitFor(shown, std::chrono::seconds(30))) return testing::AssertionSuccess();
  return testing::AssertionFailure() << '"' << text << "\" is not on the screen:\n" << Screen();
}

void TmuxSession::Press(const std::string& keys) const { Tmux("send-keys " + keys); }

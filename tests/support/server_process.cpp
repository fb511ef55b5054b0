/*
 * Starts a server program by fork and exec, with a pipe as its standard input and a file in the
 * PC's root for its output and errors. That file is also how a test sees that the server is ready.
 * Ended() is where the child is reaped; waiting, signalling and the destructor go through it, so
 * the exit code is collected once and kept.
 */
#include "tests/support/server_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Asked before the clock is read, so even a limit of zero gives one try.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

ServerProcess::ServerProcess(const TestPc& pc, const std::string& program,
                             std::vector<std::string> flags,
                             const std::vector<std::string>& environment)
    : output_(pc.root() / "output.txt") {
  if (!pc.Has("DB\\USERS.DB")) flags.push_back("/createdb");
  flags.insert(flags.begin(), BuildDir() / "bin" / program);
  std::vector<char*> argv;
  // These point into the strings of `flags`, which must not change before the exec.
  for (std::string& word : flags) argv.push_back(word.data());
  argv.push_back(nullptr);

  int keys[2];
  EXPECT_EQ(pipe2(keys, O_CLOEXEC), 0);
  const int output = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that crashes leaves no server behind
    dup2(keys[0], STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    setenv("TALVEX_PC", pc.root().c_str(), 1);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(keys[0]);
  close(output);
  keyboard_ = keys[1];
}

bool ServerProcess::WaitUntilReady() {
  const auto ready = [&] { return Output().find("- Initializing systems") != std::string::npos; };
  // The last check turns away a server that printed the line and then died.
  return WaitFor([&] { return Ended() || ready(); }) && !Ended();
}

void ServerProcess::Type(std::string_view keys) {
  EXPECT_EQ(write(keyboard_, keys.data(), keys.size()), std::ssize(keys));
}

bool ServerProcess::Ended() {
  // Once the child is reaped, its process id may go to another process, so the saved code guards
  // both this call and the signal in EndWith().
  if (int status; !exit_code_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    close(keyboard_);
  }
  return exit_code_.has_value();
}

int ServerProcess::Wait() {
  // A server that hangs is killed after the default 60 seconds and comes back as -9.
  return WaitFor([&] { return Ended(); }) ? *exit_code_ : Kill();
}

int ServerProcess::EndWith(int signal) {
  if (!Ended()) kill(pid_, signal);
  return Wait();
}

int ServerProcess::Stop() { return EndWith(SIGTERM); }

int ServerProcess::Kill() { return EndWith(SIGKILL); }

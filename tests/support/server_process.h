// One of the built server programs, running on a test's PC without a terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_pc.h"

// Asks every few milliseconds. False when `done` is still false after `limit`.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

class ServerProcess {
 public:
  // `program` is a name in build/bin, or a full path. The PC must have a server installed; its
  // tables are created if there are none. `environment` ("NAME=value") adds to the test's own.
  ServerProcess(const TestPc& pc, const std::string& program, std::vector<std::string> flags = {},
                const std::vector<std::string>& environment = {});
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() { Kill(); }

  // Until its transport is up; a packet sent from then on is served. False when it ended instead.
  bool WaitUntilReady();
  void Type(std::string_view keys);

  // These return the exit code, or minus the signal that ended it.
  int Wait();
  int Stop();  // SIGTERM
  int Kill();

  pid_t pid() const { return pid_; }
  std::string Output() const { return ReadHostFile(output_); }

 private:
  bool Ended();
  int EndWith(int signal);

  std::filesystem::path output_;
  pid_t pid_ = 0;
  int keyboard_ = -1;
  std::optional<int> exit_code_;
};

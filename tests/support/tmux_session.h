// A real terminal of 80 by 25 with a command running in it, typed into and read through tmux.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_pc.h"

class TmuxSession {
 public:
  // When the shell command has ended, the screen says "exit code N".
  TmuxSession(const TestPc& pc, const std::string& command);
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();

  std::string Screen() const;
  // Waits for the text. A failure carries the screen.
  testing::AssertionResult Shows(const std::string& text) const;
  // In tmux's notation: "Down Enter", "'some text' Tab".
  void Press(const std::string& keys) const;

 private:
  CommandResult Tmux(const std::string& arguments) const;

  std::string socket_;
};

// The one place where the process sleeps, and the only one where completions are delivered:
// "interrupt time" is the inside of Poll().
#pragma once

#include <functional>

#include "platform/pc/clock.h"

namespace pc {

// Calls every watch that is ready and every timer that is due. When there is none, first sleeps
// until there is, or a signal comes, or `longest` has passed. Returns whether it called any.
// Called from inside one of them, it does nothing.
bool Poll(Duration longest = {});

// Polls until this much time has passed.
void Delay(Duration duration);

// Calls `ready` while a host file descriptor can be read or written. The callback may destroy its
// own watch or any other. End the watch before closing the descriptor.
class Watch {
 public:
  Watch(int fd, std::function<void()> ready);  // starts out waiting to read
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch();

  void WaitFor(bool readable, bool writable);

 private:
  uint64_t id_;
};

// Calls `due` once for each start. The callback may start or destroy its own timer or any other.
// A timer that is due at once is the way to deliver a completion at the next poll.
class Timer {
 public:
  explicit Timer(std::function<void()> due);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  void StartAt(Instant when);
  void StartIn(Duration wait) { StartAt(Now() + wait); }
  void Stop();
  bool running() const { return running_; }

 private:
  friend class TimerQueue;
  std::function<void()> due_;
  Instant when_{};
  uint64_t order_ = 0;  // timers that are due together are served in the order of their starts
  bool running_ = false;
};

// `hook` runs at the start of every poll and is told whether that poll may sleep. The terminal
// draws from it. Null removes it.
void SetPollHook(void (*hook)(bool may_sleep));

}  // namespace pc

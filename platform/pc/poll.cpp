/*
 * Sleeps in epoll until a watched descriptor is ready or the next timer is due, then runs the
 * callbacks. Poll() calls the hook, asks the timer queue how long it may sleep, lets the watch set
 * wait and call its watches, and serves the due timers last. Watch and Timer are handles that
 * enter and leave two process-wide collections. Callbacks may change both collections, so the
 * loops look entries up afresh instead of keeping hold of them.
 */
#include "platform/pc/poll.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/scope_exit.h"

namespace pc {
namespace {

// A day is 86,400,000 ms, which fits the int that epoll_wait() takes; a longer wait could overflow
// it.
constexpr Duration kLongestSleep = std::chrono::hours{24};

class WatchSet {
 public:
  // Never destroyed: watches in static storage may end in any order.
  static WatchSet& Get() {
    static WatchSet* const set = new WatchSet;
    return *set;
  }

  uint64_t Add(int fd, std::function<void()> ready) {
    // The entry starts with no events, so that Change() sees a difference and adds the descriptor
    // to the kernel's set. Ids are not reused: an event for a watch that has ended cannot reach a
    // newer one on the same descriptor.
    entries_[++last_id_] = {fd, 0, std::make_shared<std::function<void()>>(std::move(ready))};
    Change(last_id_, EPOLLIN);
    return last_id_;
  }

  // A descriptor that waits for nothing leaves the set, or its hang-up would end every sleep.
  void Change(uint64_t id, uint32_t events) {
    Entry& entry = entries_.at(id);
    if (events == entry.events) return;
    // From no events to some is an add, from some to others a modification, and from some to none
    // a removal.
    const int operation = !entry.events ? EPOLL_CTL_ADD : events ? EPOLL_CTL_MOD : EPOLL_CTL_DEL;
    entry.events = events;
    epoll_event event{events, {.u64 = id}};
    // epoll refuses regular files with EPERM. They are kept in a set of their own and called at
    // each poll.
    const bool plain_file = epoll_ctl(epoll_, operation, entry.fd, &event) != 0 && errno == EPERM;
    if (plain_file && events) {
      always_ready_.insert(id);
    } else {
      always_ready_.erase(id);
    }
  }

  void Remove(uint64_t id) {
    // This must come before the erase, since it looks the entry up, and while the descriptor is
    // still open.
    Change(id, 0);
    entries_.erase(id);
  }

  bool Serve(Duration longest) {
    if (entries_.empty() && longest == Duration{}) return false;
    // A copy, because the callbacks may add to the set or remove from it.
    const std::vector<uint64_t> files(always_ready_.begin(), always_ready_.end());
    // Rounded up: 0.4 ms cut down to 0 would wake the process before its timer is due and make it
    // spin. A waiting plain file forbids sleeping.
    const int ms =
        files.empty() ? std::chrono::ceil<std::chrono::milliseconds>(longest).count() : 0;
    epoll_event events[128];
    const int count = epoll_wait(epoll_, events, std::size(events), ms);
    // After a signal the count is -1 and the loop does nothing. Ready descriptors beyond 128 are
    // reported again by the next call.
    for (int i = 0; i < count; ++i) Call(events[i].data.u64);
    for (uint64_t id : files) Call(id);
    return count > 0 || !files.empty();
  }

 private:
  struct Entry {
    int fd;
    uint32_t events;
    std::shared_ptr<std::function<void()>> ready;
  };

  WatchSet() {
    pthread_atfork(nullptr, nullptr, [] { Get().LeaveParentsSet(); });
  }

  // A child would otherwise share the kernel's set with its parent, and change it.
  void LeaveParentsSet() {
    close(epoll_);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    // Resetting the recorded events to 0 while passing on the old ones makes Change() add each
    // descriptor to the new set.
    for (auto& [id, entry] : entries_) Change(id, std::exchange(entry.events, 0));
  }

  void Call(uint64_t id) {
    // An earlier callback of the same round may have ended this watch or told it to wait for
    // nothing.
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second.events) return;
    const auto ready = found->second.ready;  // outlives its watch
    (*ready)();
  }

  int epoll_ = epoll_create1(EPOLL_CLOEXEC);
  std::map<uint64_t, Entry> entries_;
  std::set<uint64_t> always_ready_;  // plain files, which cannot be waited for
  uint64_t last_id_ = 0;
};

void (*poll_hook)(bool) = nullptr;
bool polling = false;

}  // namespace

class TimerQueue {
 public:
  static TimerQueue& Get() {
    static TimerQueue* const queue = new TimerQueue;
    return *queue;
  }

  void Add(Timer* timer) {
    // The order is part of the sort key, so it must be set before the insertion and stay unchanged
    // while the timer is in the set.
    timer->order_ = ++starts_;
    timers_.insert(timer);
  }
  void Remove(Timer* timer) { timers_.erase(timer); }

  Duration UntilNext(Duration longest) const {
    if (timers_.empty() || longest == Duration{}) return longest;
    // An overdue timer gives a negative difference, which becomes no sleep at all.
    return std::clamp((*timers_.begin())->when_ - Now(), Duration{}, longest);
  }

  // A timer that a callback starts waits for the next poll, however soon it is due.
  bool ServeDue() {
    if (timers_.empty()) return false;
    const Instant now = Now();
    const uint64_t last_start = starts_;
    bool served = false;
    for (auto next = timers_.begin(); next != timers_.end() && (*next)->when_ <= now;) {
      Timer* const timer = *next++;
      if (timer->order_ > last_start) continue;
      // Stopped before its callback runs, so that the callback can start it again.
      timer->Stop();
      const std::function<void()> due = timer->due_;  // outlives its timer
      due();
      served = true;
      // The callback may have destroyed the timer that was next, so the walk begins again. Timers
      // started meanwhile are passed over by their order: with last_start at 5, number 6 is
      // skipped.
      next = timers_.begin();
    }
    return served;
  }

 private:
  struct Sooner {
    bool operator()(const Timer* a, const Timer* b) const {
      // The order also keeps timers with equal times distinct; by time alone the set would drop
      // the second.
      return std::pair{a->when_, a->order_} < std::pair{b->when_, b->order_};
    }
  };
  std::set<Timer*, Sooner> timers_;
  uint64_t starts_ = 0;
};

bool Poll(Duration longest) {
  if (polling) return false;
  polling = true;
  const ScopeExit done([] { polling = false; });

  longest = std::clamp(longest, Duration{}, kLongestSleep);
  if (poll_hook) poll_hook(longest > Duration{});
  const Duration sleep = TimerQueue::Get().UntilNext(longest);
  // With a virtual clock the descriptors are only looked at, and if none was ready the clock is
  // told to advance by the sleep.
  const bool watched = WatchSet::Get().Serve(ClockIsVirtual() ? Duration{} : sleep);
  if (!watched) AdvanceClock(sleep);
  // ServeDue() stands first because a true `watched` would otherwise skip the timers.
  return TimerQueue::Get().ServeDue() || watched;
}

void Delay(Duration duration) {
  const Instant end = Now() + duration;
  // Polls at least once, even for no time. Inside a callback Poll() returns at once, so the loop
  // must end there or it would spin.
  do {
    Poll(end - Now());
  } while (!polling && Now() < end);
}

Watch::Watch(int fd, std::function<void()> ready)
    : id_(WatchSet::Get().Add(fd, std::move(ready))) {}

Watch::~Watch() { WatchSet::Get().Remove(id_); }

void Watch::WaitFor(bool readable, bool writable) {
  WatchSet::Get().Change(id_,
                         (readable ? uint32_t{EPOLLIN} : 0) | (writable ? uint32_t{EPOLLOUT} : 0));
}

Timer::Timer(std::function<void()> due) : due_(std::move(due)) {}

Timer::~Timer() { Stop(); }

void Timer::StartAt(Instant when) {
  // The time is part of the queue's sort key and may change only while the timer is out of the
  // queue.
  Stop();
  when_ = when;
  running_ = true;
  TimerQueue::Get().Add(this);
}

void Timer::Stop() {
  if (std::exchange(running_, false)) TimerQueue::Get().Remove(this);
}

void SetPollHook(void (*hook)(bool)) { poll_hook = hook; }

}  // namespace pc

// What the requests of all three networks have in common: waiting on the poll, completing inside
// it, and filling a buffer.
#pragma once

#include <algorithm>
#include <deque>

#include <utility>

#include "base/bytes.h"
#include "platform/pc/poll.h"

namespace net {

// Returns whether the condition came true in time. Even a limit of 0 gives it one poll.
template <typename Condition>
bool PollUntil(pc::Duration limit, Condition condition) {
  if (condition()) return true;
  const pc::Instant deadline = pc::Now() + limit;
  for (;;) {
    pc::Poll(limit);
    if (condition()) return true;
    limit = deadline - pc::Now();
    if (limit <= pc::Duration::zero()) return false;
  }
}

// Sends a query a few times, since it may be lost, until it is answered or the limit has passed.
template <typename Ask, typename Condition>
bool AskUntil(pc::Duration limit, Ask ask, Condition answered) {
  constexpr pc::Duration kRepeatAfter = std::chrono::milliseconds(250);
  const pc::Instant deadline = pc::Now() + limit;
  do {
    ask();
    if (PollUntil(std::min(kRepeatAfter, limit), answered)) return true;
    limit = deadline - pc::Now();
  } while (limit > pc::Duration::zero());
  return false;
}

template <typename T>
T PopFront(std::deque<T>& queue) {
  T first = std::move(queue.front());
  queue.pop_front();
  return first;
}

// Requests that were finished outside the poll. Their routines run inside the next.
template <typename Request>
class Completions {
 public:
  void Add(Request& request) {
    finished_.push_back(&request);
    if (!timer_.running()) timer_.StartIn({});
  }

 private:
  void Deliver() {
    while (!finished_.empty()) {
      Request& request = *PopFront(finished_);
      request.done(request);
    }
  }

  std::deque<Request*> finished_;
  pc::Timer timer_{[this] { Deliver(); }};
};

// Copies what fits of a message and clears the rest of the buffer, so that nothing of an earlier
// message is left in it. Returns the number of bytes copied.
inline uint16_t FillBuffer(Bytes buffer, ConstBytes message) {
  const size_t size = std::min(buffer.size(), message.size());
  std::fill(std::copy_n(message.begin(), size, buffer.begin()), buffer.end(), 0);
  return static_cast<uint16_t>(size);
}

}  // namespace net

// A transport's packet buffers, each with its request block, and the lists on which they wait.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

#include "platform/pc/poll.h"
#include "server/core/memory.h"
#include "server/transport/xp.h"

using BufferIndex = uint8_t;  // 1..count; 0 is none
inline constexpr uint16_t kMaxBuffers = 255;

struct PacketBuffer {
  RequestPacket packet;
  uint16_t index;
};
static_assert(sizeof(PacketBuffer) == 524);

// `Request` is the network's request block, with a `buffer`.
template <typename Request>
class BufferTable {
 public:
  static_assert(std::is_trivially_destructible_v<Request>);

  BufferTable() = default;
  BufferTable(const BufferTable&) = delete;
  BufferTable& operator=(const BufferTable&) = delete;
  ~BufferTable() {
    for (size_t i = requests_.size(); i-- > 1;) {
      if (!requests_[i].buffer.empty()) FarFree(requests_[i].buffer.data());
    }
    if (!requests_.empty()) FarFree(requests_.data());
  }

  bool AllocRequests(BufferIndex count) {
    auto* table = static_cast<Request*>(FarAlloc((count + 1) * sizeof(Request)));
    if (!table) return false;
    requests_ = {table, count + 1u};
    std::ranges::uninitialized_value_construct(requests_);
    return true;
  }

  bool AllocBuffer(BufferIndex index) {
    auto* buffer = static_cast<PacketBuffer*>(FarAlloc(sizeof(PacketBuffer)));
    if (!buffer) return false;
    buffer->index = index;
    requests_[index].buffer = BytesOf(buffer->packet);
    return true;
  }

  Request& operator[](BufferIndex index) { return requests_[index]; }
  BufferIndex IndexOf(const Request& request) const { return &request - requests_.data(); }
  Request& RequestOf(const RequestPacket& packet) {
    return requests_[reinterpret_cast<const PacketBuffer&>(packet).index];
  }
  static RequestPacket* PacketOf(const Request& request) {
    return reinterpret_cast<RequestPacket*>(request.buffer.data());
  }

 private:
  std::span<Request> requests_;
};

// The received buffers that wait for the server, oldest first.
class ReceiveQueue {
 public:
  bool empty() const { return head_ == 0; }

  void Append(BufferIndex index) {
    next_[index] = 0;
    (empty() ? head_ : next_[tail_]) = index;
    tail_ = index;
  }

  // With none waiting, it lets the network run first. Returns 0 when there is still none.
  BufferIndex Take() {
    if (empty()) pc::Poll();
    const BufferIndex oldest = head_;
    head_ = next_[oldest];
    return oldest;
  }

 private:
  BufferIndex head_ = 0, tail_ = 0;
  std::array<BufferIndex, kMaxBuffers + 1> next_{};
};

// The buffers whose receive is not posted.
class FreeList {
 public:
  void Push(BufferIndex index) { indices_[count_++] = index; }

  // Posts receives for as long as Commands allows. A buffer that `post` refuses stays here.
  template <typename Post>
  void PostReceives(Post post) {
    while (Commands > 0 && count_ > 0 && post(indices_[count_ - 1])) {
      --Commands;
      --count_;
    }
  }

 private:
  std::array<BufferIndex, kMaxBuffers> indices_{};
  uint16_t count_ = 0;
};

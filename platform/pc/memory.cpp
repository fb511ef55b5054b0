/*
 * Gives out four kinds of memory within the limits of pc::Fitted. Heap and upper blocks come by
 * address from a BlockPool, EMS and XMS blocks by handle from a HandlePool, whose contents are
 * reached only through Read() and Write(). The functions in the namespaces check the limits before
 * they ask a pool, because the pools themselves have none. A refused request gives null or handle
 * 0. The two heap checks cover the upper blocks too.
 */
#include "platform/pc/memory.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <vector>

namespace {

// Blocks that are handed out by address. Each is followed by a fence that shows an overrun.
class BlockPool {
 public:
  // The whole block starts out as 0x55, not zero, and its last kFenceSize bytes are the fence.
  // With a fence of 16, a request for 100 bytes takes 116 but counts as 100.
  void* Allocate(size_t bytes) {
    std::vector<uint8_t> block(bytes + kFenceSize, kFenceByte);
    void* const address = block.data();
    // Moving a vector keeps its buffer, so the address taken before stays right.
    blocks_[address] = std::move(block);
    used_ += bytes;
    return address;
  }

  void Free(const void* address) {
    auto block = blocks_.extract(address);
    // An address that the pool does not hold, such as null, is ignored.
    if (!block) return;
    used_ -= block.mapped().size() - kFenceSize;
    // A block given back holds the fill for a while, so that a write through a stale pointer
    // shows.
    std::ranges::fill(block.mapped(), kFenceByte);
    // The memory really goes back to the host program's allocator only when 32 later blocks have
    // been freed.
    freed_.push_back(std::move(block.mapped()));
    if (freed_.size() > kFreedKept) freed_.pop_front();
  }

  bool Holds(const void* address) const { return blocks_.contains(address); }
  size_t used() const { return used_; }

  bool FencesStand() const {
    return std::ranges::all_of(blocks_, [](const auto& block) {
      return std::count(block.second.end() - kFenceSize, block.second.end(), kFenceByte) ==
             kFenceSize;
    });
  }

  // Compares whole blocks, former fence included, but only those still in the queue.
  bool FreedFillStands() const {
    return std::ranges::all_of(freed_, [](const std::vector<uint8_t>& block) {
      return std::ranges::count(block, kFenceByte) == std::ssize(block);
    });
  }

 private:
  // The sanitizer sees an overrun the moment it happens, but not one into a fence.
#ifdef __SANITIZE_ADDRESS__
  static constexpr int kFenceSize = 1;
#else
  static constexpr int kFenceSize = 16;
#endif
  static constexpr uint8_t kFenceByte = 0x55;

  static constexpr size_t kFreedKept = 32;

  std::map<const void*, std::vector<uint8_t>> blocks_;
  std::deque<std::vector<uint8_t>> freed_;  // the last to go at the back
  size_t used_ = 0;
};

// Blocks that are known by a handle, and reached only by copying.
class HandlePool {
 public:
  // Takes the lowest free number from 1 up, so 0 is left to mean failure and a freed handle is
  // used again: with 1 and 3 taken, the next is 2. The new block is filled with zeros.
  int Allocate(size_t bytes) {
    int handle = 1;
    while (blocks_.contains(handle)) ++handle;
    blocks_[handle].resize(bytes);
    return handle;
  }

  void Free(int handle) { blocks_.erase(handle); }

  // The division rounds down, but each pool is filled in whole units of the size its callers pass
  // here, so nothing is lost.
  int Used(size_t unit) const {
    size_t bytes = 0;
    for (const auto& [handle, block] : blocks_) bytes += block.size();
    return bytes / unit;
  }

  // Copies all or nothing: a range that does not fit leaves the buffer untouched and gives false.
  bool Read(int handle, size_t offset, Bytes buffer) {
    const uint8_t* const place = Range(handle, offset, buffer.size());
    if (place) std::copy_n(place, buffer.size(), buffer.begin());
    return place;
  }

  bool Write(int handle, size_t offset, ConstBytes data) {
    uint8_t* const place = Range(handle, offset, data.size());
    if (place) std::ranges::copy(data, place);
    return place;
  }

 private:
  uint8_t* Range(int handle, size_t offset, size_t length) {
    const auto found = blocks_.find(handle);
    if (found == blocks_.end()) return nullptr;
    std::vector<uint8_t>& block = found->second;
    // Subtracting after the first test avoids a sum that could wrap round. In a block of 1024
    // bytes, offset 1000 allows a length of 24 but not 25.
    return offset <= block.size() && length <= block.size() - offset ? block.data() + offset
                                                                     : nullptr;
  }

  std::map<int, std::vector<uint8_t>> blocks_;
};

constexpr size_t kKb = 1024;

// Never destroyed: a block may be given back as late as its holder likes.
BlockPool& heap_pool = *new BlockPool;
BlockPool& upper_pool = *new BlockPool;
HandlePool ems_pool, xms_pool;
bool upper_linked = false;

}  // namespace

namespace heap {

void* Allocate(size_t bytes) {
  // A negative heap_limit means no fixed limit: then only the largest int32_t bounds a request,
  // not the host's free memory. FreeBytes() is never negative, so the cast below keeps its value.
  const int64_t most =
      pc::Fitted.heap_limit < 0 ? std::numeric_limits<int32_t>::max() : FreeBytes();
  return bytes <= static_cast<size_t>(most) ? heap_pool.Allocate(bytes) : nullptr;
}

void Free(void* block) { heap_pool.Free(block); }

// With a limit of 1000 and 300 bytes in use this gives 700. Without a limit it reports the host's
// free and buffer memory, cut to what an int32_t holds, or 0 if the host does not tell.
int32_t FreeBytes() {
  int64_t free = pc::Fitted.heap_limit - static_cast<int64_t>(heap_pool.used());
  if (struct sysinfo host; pc::Fitted.heap_limit < 0 && sysinfo(&host) == 0) {
    free = (host.freeram + host.bufferram) * host.mem_unit;
  }
  return std::clamp<int64_t>(free, 0, std::numeric_limits<int32_t>::max());
}

bool Check() { return heap_pool.FencesStand() && upper_pool.FencesStand(); }

bool CheckFree() { return heap_pool.FreedFillStands() && upper_pool.FreedFillStands(); }

}  // namespace heap

namespace upper {

// The result says whether the link can be switched at all, not whether it is now on.
bool Link(bool linked) {
  upper_linked = linked && pc::Fitted.upper_memory_link;
  return pc::Fitted.upper_memory_link;
}

// Blocks for DOS need the link switched on, those of any other provider need XMS. Both draw on the
// same upper_bytes.
void* Allocate(Provider provider, size_t bytes) {
  const bool offered = provider == Provider::kDos ? upper_linked : pc::Fitted.xms;
  // The first comparison keeps a huge request from wrapping the sum round to a small one.
  const bool fits =
      bytes <= pc::Fitted.upper_bytes && upper_pool.used() + bytes <= pc::Fitted.upper_bytes;
  return offered && fits ? upper_pool.Allocate(bytes) : nullptr;
}

void Free(void* block) { upper_pool.Free(block); }

bool Holds(const void* block) { return upper_pool.Holds(block); }

}  // namespace upper

namespace ems {

int Version() { return pc::Fitted.ems ? 0x40 : 0; }

int TotalPages() { return pc::Fitted.ems ? pc::Fitted.ems_pages : 0; }

// If EMS is switched off while blocks are still held, the difference is negative and counts as 0.
int FreePages() { return std::max(TotalPages() - ems_pool.Used(kPageSize), 0); }

// A request for no pages or a negative number is refused with 0, like one that is too large.
int Allocate(int pages) {
  return pages > 0 && pages <= FreePages() ? ems_pool.Allocate(pages * kPageSize) : 0;
}

void Free(int handle) { ems_pool.Free(handle); }

// Page and offset become one place in the block, so a transfer may run on into the next page; only
// the end of the block stops it.
bool Read(int handle, int page, size_t offset, Bytes buffer) {
  return ems_pool.Read(handle, page * kPageSize + offset, buffer);
}

bool Write(int handle, int page, size_t offset, ConstBytes data) {
  return ems_pool.Write(handle, page * kPageSize + offset, data);
}

}  // namespace ems

namespace xms {

int Version() { return pc::Fitted.xms ? 0x200 : 0; }

int TotalFreeKb() {
  return pc::Fitted.xms ? std::max(pc::Fitted.xms_kb - xms_pool.Used(kKb), 0) : 0;
}

// Each block has storage of its own, so free memory never splits into pieces and all of it can go
// to one block.
int LargestFreeKb() { return TotalFreeKb(); }

int Allocate(int kb) { return kb > 0 && kb <= LargestFreeKb() ? xms_pool.Allocate(kb * kKb) : 0; }

void Free(int handle) { xms_pool.Free(handle); }

// XMS moves only even lengths; an odd one is refused before anything is copied.
bool Read(int handle, size_t offset, Bytes buffer) {
  return buffer.size() % 2 == 0 && xms_pool.Read(handle, offset, buffer);
}

bool Write(int handle, size_t offset, ConstBytes data) {
  return data.size() % 2 == 0 && xms_pool.Write(handle, offset, data);
}

}  // namespace xms

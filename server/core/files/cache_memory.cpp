/*
 * Keeps a row of equal slots in one of three kinds of memory and copies bytes in and out by slot
 * number and offset. AllocCache picks the kind, and the state it sets decides how CacheRead,
 * CacheWrite and FreeCache reach the slots. Both copies pass one range check first, which refuses
 * everything until AllocCache has succeeded and again after FreeCache.
 */
#include "server/core/files/cache_memory.h"

#include <algorithm>

#include "platform/pc/memory.h"
#include "server/core/failure.h"
#include "server/core/memory.h"

namespace {

constexpr int kSlotsPerEmsPage = ems::kPageSize / kMaxCacheSlotSize;

CacheKind cache_kind = CacheKind::kConventional;
int slot_count = 0;
int handle = 0;  // of the EMS or XMS block
// The slots themselves in conventional memory; with XMS, the buffer for moves of an odd length.
uint8_t* block = nullptr;

bool InSlot(int slot, size_t offset, size_t length) {
  return Holds(slot >= 0 && slot < slot_count && offset + length <= CacheSlotSize(), slot);
}

// With the 16 KB pages of EMS, slot 35 is on page 2 and begins there at 3 * 1024 = 3072.
size_t EmsOffset(int slot, size_t offset) {
  return slot % kSlotsPerEmsPage * kMaxCacheSlotSize + offset;
}

// The even range that covers a range of a slot, and stays within the slot.
struct EvenRange {
  // XMS moves only even lengths. Offset 5 with length 3 gives lead 1 and a bounce of 4 bytes,
  // which covers 4 to 7. The slot size is even, so rounding up cannot pass the slot's end.
  EvenRange(int slot, size_t offset, size_t length)
      : lead(offset % 2),
        start(slot * kMaxCacheSlotSize + offset - lead),
        bounce(block, (lead + length + 1) / 2 * 2) {}
  // Initialised in this order: start and bounce are computed from lead.
  size_t lead, start;
  Bytes bounce;
};

bool ReadXms(Bytes buffer, int slot, size_t offset) {
  const EvenRange range(slot, offset, buffer.size());
  if (!xms::Read(handle, range.start, range.bounce)) return false;
  std::copy_n(range.bounce.begin() + range.lead, buffer.size(), buffer.begin());
  return true;
}

bool WriteXms(int slot, size_t offset, ConstBytes data) {
  const EvenRange range(slot, offset, data.size());
  // The even range can take in a byte on either side that is not being written. It is read first,
  // so that it goes back unchanged.
  const bool has_neighbours = range.bounce.size() > data.size();
  if (has_neighbours && !xms::Read(handle, range.start, range.bounce)) return false;
  std::ranges::copy(data, range.bounce.begin() + range.lead);
  return xms::Write(handle, range.start, range.bounce);
}

}  // namespace

bool AllocCache(int count, CacheKind kind) {
  FreeCache();
  // Set before the attempt, since FreeCache chooses by it what to release when only half succeeds,
  // as when XMS is granted but its buffer is not.
  cache_kind = kind;
  slot_count = count + 1;
  bool ready = false;
  switch (kind) {
    case CacheKind::kConventional:
      block = static_cast<uint8_t*>(FarAlloc(slot_count * kConventionalSlotSize));
      ready = block;
      break;
    case CacheKind::kEms:
      if (HaveEms(0)) handle = ems::Allocate(slot_count / kSlotsPerEmsPage + 1);
      ready = handle;
      break;
    case CacheKind::kXms:
      if (HaveXms()) handle = xms::Allocate(slot_count);
      block = static_cast<uint8_t*>(FarAlloc(kMaxCacheSlotSize));
      ready = handle && block;
      break;
  }
  if (!ready) FreeCache();
  return ready;
}

void FreeCache() {
  if (cache_kind == CacheKind::kEms) ems::Free(handle);
  if (cache_kind == CacheKind::kXms) xms::Free(handle);
  FarFree(block);
  cache_kind = CacheKind::kConventional;
  slot_count = handle = 0;
  block = nullptr;
}

size_t CacheSlotSize() {
  return cache_kind == CacheKind::kConventional ? kConventionalSlotSize : kMaxCacheSlotSize;
}

void CacheRead(Bytes buffer, int slot, size_t offset) {
  if (buffer.empty() || !InSlot(slot, offset, buffer.size())) return;
  if (cache_kind == CacheKind::kEms) {
    Holds(ems::Read(handle, slot / kSlotsPerEmsPage, EmsOffset(slot, offset), buffer));
  } else if (cache_kind == CacheKind::kXms) {
    Holds(ReadXms(buffer, slot, offset));
  } else {
    std::copy_n(block + slot * kConventionalSlotSize + offset, buffer.size(), buffer.begin());
  }
}

void CacheWrite(int slot, size_t offset, ConstBytes data) {
  if (data.empty() || !InSlot(slot, offset, data.size())) return;
  if (cache_kind == CacheKind::kEms) {
    Holds(ems::Write(handle, slot / kSlotsPerEmsPage, EmsOffset(slot, offset), data));
  } else if (cache_kind == CacheKind::kXms) {
    Holds(WriteXms(slot, offset, data));
  } else {
    std::ranges::copy(data, block + slot * kConventionalSlotSize + offset);
  }
}

CacheMemory CacheMemInfo() {
  if (cache_kind == CacheKind::kEms) {
    return {CacheMemory::kEms, ems::FreePages() * ems::kPageSize,
            ems::TotalPages() * ems::kPageSize};
  }
  if (cache_kind == CacheKind::kXms) {
    // Both XMS figures are of free memory: the largest single block and the sum of the blocks. The
    // EMS total counts used pages too.
    return {CacheMemory::kXms, xms::LargestFreeKb() * kKilobyte, xms::TotalFreeKb() * kKilobyte};
  }
  return {CacheMemory::kNone, 0, 0};
}

int32_t CacheMemFree() { return CacheMemInfo().free; }

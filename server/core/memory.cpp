#include "server/core/memory.h"

#include <cstring>
#include <optional>

#include "platform/pc/memory.h"
#include "server/core/files/cache_memory.h"
#include "server/core/log.h"

namespace {

constexpr int kEmsVersion4 = 0x40;
constexpr int kXmsVersion2 = 0x200;
constexpr int kFewestEmsPages = 4;

std::optional<upper::Provider> UpperMemMode;

const char* SwapPlace() {
  switch (OverlaySwapKind) {
    case SwapKind::kEms:
      return "in EMS";
    case SwapKind::kExtended:
      return "in EXT";
    case SwapKind::kDisk:
      return "on disk";
    default:
      return "???";
  }
}

}  // namespace

void DetectUpperMem() {
  if (upper::Link(true)) {
    UpperMemMode = upper::Provider::kDos;
  } else if (xms::Version() != 0) {
    UpperMemMode = upper::Provider::kXms;
  }
}

void RestoreUpperMem() {
  if (UpperMemMode == upper::Provider::kDos) upper::Link(false);
}

void* HiAlloc(size_t bytes) {
  void* const block = UpperMemMode ? upper::Allocate(*UpperMemMode, bytes) : nullptr;
  return block ? block : heap::Allocate(bytes);
}

void* HiCalloc(size_t count, size_t size) {
  void* const block = HiAlloc(count * size);
  return block ? std::memset(block, 0, count * size) : nullptr;
}

void HiFree(void* block) { upper::Holds(block) ? upper::Free(block) : heap::Free(block); }

int32_t HiCoreLeft() { return heap::FreeBytes(); }

void* FarAlloc(size_t size) { return HiCalloc(1, size); }

void FarFree(void* block) { HiFree(block); }

bool HaveEms(int need_pages) {
  return ems::Version() >= kEmsVersion4 && (need_pages == 0 || ems::FreePages() >= kFewestEmsPages);
}

bool HaveXms() { return xms::Version() >= kXmsVersion2; }

bool HaveHma() { return false; }

void MemStats() {
  const CacheMemory cache = CacheMemInfo();
  if (cache.kind == CacheMemory::kEms) {
    Log("mem: EMS: %dk free of %dk", cache.free / kKilobyte, cache.total / kKilobyte);
  } else if (cache.kind == CacheMemory::kXms) {
    Log("mem: XMS: largest=%dk, total=%dk free", cache.free / kKilobyte, cache.total / kKilobyte);
  } else {
    Log("mem: No XMS or EMS available or used");
  }
  Log("mem: Ovl %s, heap=%d, HMA=%sAvailable,  EMS4=%s", SwapPlace(), HiCoreLeft(),
      HaveHma() ? "" : "Not ", HaveEms(kFewestEmsPages) ? "Ok" : "Not available");
}

void HeapCheck() {
  LogMessage("Heap:");
  if (!heap::Check()) LogMessage("-[NH]");
  if (!heap::CheckFree()) LogMessage("-[FV]");
  if (!heap::Check()) LogMessage("-[FH]");
  if (!heap::CheckFree()) LogMessage("-[FV]");
  LogMessage("-[Done]");
}

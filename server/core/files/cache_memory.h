// The memory behind the control-file cache: equal slots in EMS, XMS or conventional memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

enum class CacheKind : uint8_t { kConventional = 0, kEms = 1, kXms = 2 };

inline constexpr int kConventionalSlotSize = 512;
inline constexpr size_t kMaxCacheSlotSize = 1024;  // in EMS and XMS

// Prepares slots 0..count. Returns whether it could.
bool AllocCache(int count, CacheKind kind);
void FreeCache();
size_t CacheSlotSize();

void CacheRead(Bytes buffer, int slot, size_t offset);
void CacheWrite(int slot, size_t offset, ConstBytes data);

struct CacheMemory {
  enum Kind : uint8_t { kEms = 1, kXms = 2, kNone = 4 } kind;
  int32_t free, total;  // bytes
};
CacheMemory CacheMemInfo();
int32_t CacheMemFree();

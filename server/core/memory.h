// The far allocator, which takes upper memory first, and the tests for the memory managers.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kKilobyte = 1024;

void DetectUpperMem();
void RestoreUpperMem();

void* HiAlloc(size_t bytes);
void* HiCalloc(size_t count, size_t size);
void HiFree(void* block);
int32_t HiCoreLeft();  // free bytes of the far heap

// Zero-filled; null when there is none.
void* FarAlloc(size_t size);
void FarFree(void* block);

bool HaveEms(int need_pages);
bool HaveXms();
bool HaveHma();

enum class SwapKind : uint8_t { kNone = 0, kEms = 1, kExtended = 3, kDisk = 4 };
inline SwapKind OverlaySwapKind = SwapKind::kNone;

// These log their findings.
void MemStats();
void HeapCheck();

// The PC's kinds of memory: the far heap, upper memory, EMS and XMS. Behind their calls all are
// plain host memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace pc {

// What this PC has. A test switches a kind off, or makes it smaller.
struct MemoryFitted {
  bool upper_memory_link = true;  // DOS manages upper memory
  bool ems = true;
  bool xms = true;  // its driver hands out upper memory too
  size_t upper_bytes = 128 * 1024;
  int ems_pages = 256;
  int xms_kb = 4096;
  int64_t heap_limit = -1;  // free bytes of the far heap; negative: what the host has
};
inline MemoryFitted Fitted;

}  // namespace pc

namespace heap {

void* Allocate(size_t bytes);
void Free(void* block);
int32_t FreeBytes();  // saturated at 2^31 - 1
// Whether the fences round every block of the heap and of upper memory still stand.
bool Check();
// Whether the blocks given back last still hold the fill that they were given back with.
bool CheckFree();

}  // namespace heap

namespace upper {

bool Link(bool linked);  // false when DOS has no upper memory to link
enum class Provider { kDos, kXms };
void* Allocate(Provider provider, size_t bytes);
void Free(void* block);
bool Holds(const void* block);

}  // namespace upper

namespace ems {

inline constexpr int kPageSize = 16 * 1024;

int Version();  // 40h is 4.0; 0 without a manager
int FreePages();
int TotalPages();
int Allocate(int pages);  // a handle, or 0
void Free(int handle);
bool Read(int handle, int page, size_t offset, Bytes buffer);
bool Write(int handle, int page, size_t offset, ConstBytes data);

}  // namespace ems

namespace xms {

int Version();  // 200h is 2.0; 0 without a driver
int LargestFreeKb();
int TotalFreeKb();
int Allocate(int kb);  // a handle, or 0
void Free(int handle);
// A move must be of an even length.
bool Read(int handle, size_t offset, Bytes buffer);
bool Write(int handle, size_t offset, ConstBytes data);

}  // namespace xms

// A file that is kept as a heap: it hands out chunks with a length word in front, and keeps its
// free space in a ring of blocks that lie in the file too.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "platform/pc/file.h"

class FileMgr {
 public:
  static constexpr int32_t kNoChunk = -1;

  enum IoError : int { kReadFailed = 8207, kSeekFailed = 8208, kWriteFailed = 8213 };
  using ErrorHook = void (*)(IoError);

  // Opens the file, or creates it.
  FileMgr(std::string_view path, ErrorHook report);

  // False for a file that could not be opened or is not of this kind.
  bool valid() const { return !ring_.empty(); }
  // The first chunk that was ever allocated.
  int32_t start() const { return header_.start; }

  // A chunk is named by the offset of its data.
  int32_t Allocate(uint16_t size);
  void Deallocate(int32_t chunk);

  bool Read(int32_t offset, Bytes buffer);
  bool Write(int32_t offset, ConstBytes data);

 private:
  static constexpr int kBlockEntries = 10;

  struct Header {
    sle32 start;
    sle32 end;  // of the last chunk
    le16 block_size;
  };
  struct FreeListBlock {
    le16 magic;
    sle32 offsets[kBlockEntries];
    le16 sizes[kBlockEntries];
    le16 count;
    sle32 next;
  };
  static_assert(sizeof(Header) == 10 && sizeof(FreeListBlock) == 68);

  // A run of free bytes, length words included.
  struct Extent {
    int32_t offset, size;
    int32_t end() const { return offset + size; }
  };
  struct Block {
    int32_t position;
    std::vector<Extent> free;  // in ascending order
  };

  void LoadRing();
  void RebuildFreeList(int32_t length);
  void SaveBlock(size_t index);
  void RemoveBlock(size_t index);

  std::optional<int32_t> TakeFreeSpace(int32_t size);
  int32_t Append(int32_t size);
  void Release(Extent extent);
  static bool Absorb(Block& block, Extent extent);

  dos::File file_;
  ErrorHook report_;
  Header header_{kNoChunk, 0, 0};
  std::vector<Block> ring_;
  size_t current_ = 0;  // where a walk round the ring begins
};

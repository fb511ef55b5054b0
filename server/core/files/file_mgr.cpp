#include "server/core/files/file_mgr.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint16_t kBlockMagic = 0x1234;
constexpr int32_t kFirstBlock = 10;
constexpr int32_t kBlockSize = 68;
constexpr int32_t kFirstChunk = kFirstBlock + kBlockSize;
constexpr int32_t kLengthWord = sizeof(le16);
constexpr int32_t kLargestExtent = std::numeric_limits<uint16_t>::max();

}  // namespace

FileMgr::FileMgr(std::string_view path, ErrorHook report)
    : file_(dos::IsFile(path) ? dos::Open(path, dos::kReadWrite | dos::kDenyNone)
                              : dos::Create(path)),
      report_(report) {
  if (!file_) return;
  // A stop may come between the growth of the data and the write of the new chunk, so the data may
  // end that far past the file. No further: a damaged end must not make a file of a gigabyte.
  const int32_t length = dos::Length(file_.handle());
  if (length == 0) {
    header_ = {kNoChunk, kFirstChunk, kBlockSize};
    if (!Write(0, BytesOf(header_))) return;
    ring_.push_back({kFirstBlock, {}});
    SaveBlock(0);
  } else if (Read(0, BytesOf(header_))) {
    if (header_.block_size == kBlockSize && header_.end >= kFirstChunk &&
        header_.end - length <= kLargestExtent) {
      LoadRing();
    }
    if (ring_.empty() && length >= kFirstChunk) RebuildFreeList(length);
  }
}

// The free list only saves space. One that cannot be read is begun again, empty: the space that it
// held is lost, and the start record and every chunk that the user knows of are kept.
void FileMgr::RebuildFreeList(int32_t length) {
  if (header_.end < kFirstChunk || header_.end - length > kLargestExtent) header_.end = length;
  header_.block_size = kBlockSize;
  if (!Write(0, BytesOf(header_))) return;
  ring_.push_back({kFirstBlock, {}});
  SaveBlock(0);
}

// A ring that is damaged is cut short there: that loses free space, and nothing else.
void FileMgr::LoadRing() {
  int32_t position = kFirstBlock;
  do {
    FreeListBlock stored;
    if (!Read(position, BytesOf(stored))) return;
    if (stored.magic != kBlockMagic) return report_(kReadFailed);
    Block& block = ring_.emplace_back(Block{position, {}});
    for (int i = 0; i < std::min<int>(stored.count, kBlockEntries); ++i) {
      const Extent extent{stored.offsets[i], stored.sizes[i]};
      if (extent.offset >= kFirstChunk && extent.offset <= header_.end - extent.size) {
        block.free.push_back(extent);
      }
    }
    position = stored.next;
  } while (std::ranges::find(ring_, position, &Block::position) == ring_.end());
}

void FileMgr::SaveBlock(size_t index) {
  const Block& block = ring_[index];
  FreeListBlock stored{};
  stored.magic = kBlockMagic;
  for (size_t i = 0; i < block.free.size(); ++i) {
    stored.offsets[i] = block.free[i].offset;
    stored.sizes[i] = block.free[i].size;
  }
  stored.count = block.free.size();
  stored.next = ring_[(index + 1) % ring_.size()].position;
  Write(block.position, BytesOf(stored));
}

// The first block has a fixed place, so when it empties, its successor moves there.
void FileMgr::RemoveBlock(size_t index) {
  if (index == 0) ring_[0].free = std::move(ring_[++index].free);
  const int32_t position = ring_[index].position;
  ring_.erase(ring_.begin() + index);
  current_ = index - 1;
  SaveBlock(current_);
  Release({position, kBlockSize});
}

int32_t FileMgr::Allocate(uint16_t size) {
  const int32_t need = size + kLengthWord;
  if (!valid() || size == 0 || need > kLargestExtent) return kNoChunk;
  const auto reused = TakeFreeSpace(need);
  const int32_t offset = reused ? *reused : Append(need);
  if (!Write(offset, BytesOf(le16(need)))) {
    Release({offset, need});
    return kNoChunk;
  }
  if (header_.start == kNoChunk) {
    header_.start = offset + kLengthWord;
    Write(0, BytesOf(header_));
  }
  return offset + kLengthWord;
}

std::optional<int32_t> FileMgr::TakeFreeSpace(int32_t size) {
  for (size_t step = 0; step < ring_.size(); ++step) {
    const size_t index = (current_ + step) % ring_.size();
    std::vector<Extent>& free = ring_[index].free;
    const auto fit = std::ranges::find_if(free, [&](Extent extent) { return extent.size >= size; });
    if (fit == free.end()) continue;

    const int32_t offset = fit->offset;
    *fit = {offset + size, fit->size - size};
    if (fit->size == 0) free.erase(fit);
    current_ = index;
    if (free.empty() && ring_.size() > 1) {
      RemoveBlock(index);
    } else {
      SaveBlock(index);
    }
    return offset;
  }
  return std::nullopt;
}

int32_t FileMgr::Append(int32_t size) {
  const int32_t offset = header_.end;
  header_.end += size;
  Write(0, BytesOf(header_));
  return offset;
}

void FileMgr::Deallocate(int32_t chunk) {
  if (!valid() || chunk == header_.start || chunk < kFirstChunk + kLengthWord) return;
  const int32_t offset = chunk - kLengthWord;
  le16 size;
  if (!Read(offset, BytesOf(size))) return;
  if (size > kLengthWord && offset <= header_.end - size) Release({offset, size});
}

void FileMgr::Release(Extent extent) {
  if (extent.end() == header_.end) {
    header_.end = extent.offset;
    Write(0, BytesOf(header_));
    return;
  }
  for (size_t step = 0; step < ring_.size(); ++step) {
    const size_t index = (current_ + step) % ring_.size();
    if (Absorb(ring_[index], extent)) return SaveBlock(current_ = index);
  }
  // A block fills its chunk whole, the length word too.
  const auto reused = TakeFreeSpace(kBlockSize);
  const int32_t position = reused ? *reused : Append(kBlockSize);
  ring_.insert(ring_.begin() + ++current_, {position, {extent}});
  SaveBlock(current_);
  SaveBlock(current_ - 1);
}

bool FileMgr::Absorb(Block& block, Extent extent) {
  std::vector<Extent> merged = block.free;
  merged.insert(std::ranges::lower_bound(merged, extent.offset, {}, &Extent::offset), extent);
  for (size_t i = merged.size() - 1; i > 0; --i) {
    Extent& before = merged[i - 1];
    if (before.end() == merged[i].offset && before.size + merged[i].size <= kLargestExtent) {
      before.size += merged[i].size;
      merged.erase(merged.begin() + i);
    }
  }
  if (merged.size() > kBlockEntries) return false;
  block.free = std::move(merged);
  return true;
}

bool FileMgr::Read(int32_t offset, Bytes buffer) {
  if (dos::Seek(file_.handle(), offset) < 0) return report_(kSeekFailed), false;
  if (!dos::ReadExactly(file_.handle(), buffer)) return report_(kReadFailed), false;
  return true;
}

bool FileMgr::Write(int32_t offset, ConstBytes data) {
  if (dos::Seek(file_.handle(), offset) < 0) return report_(kSeekFailed), false;
  if (!dos::WriteExactly(file_.handle(), data)) return report_(kWriteFailed), false;
  return true;
}

/*
 * Keeps the beginnings of recently used control files in cache slots, and serves reads and writes
 * by event number or through numbered handles. Both go through CacheLoad, which finds the event's
 * slot or refills the least recently used one from the disk. Writes reach the disk before the
 * slot, so a slot can be given up without saving it. A handle holds just an event number and a
 * position, and so outlives the slot. InitCtrlCache has to come first: without slots each load is
 * refused.
 */
#include "server/core/files/control_cache.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <list>

#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/events/queue_state.h"
#include "server/core/failure.h"
#include "server/core/files/cache_memory.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"

namespace {

constexpr int kMaxKeptOpen = 128;
constexpr CtrlHandle kLastCtrlHandle = 255;

struct Slot {
  int number;  // in the cache memory
  EventId event = 0;
  // Of the whole file, also when the slot holds only its beginning.
  uint32_t length = 0;
  dos::Handle file = 0;  // kept open
};
using SlotList = std::list<Slot>;

struct OpenControlFile {
  EventId event = 0;  // 0 while the handle is free
  uint8_t tag = 0;
  uint32_t position = 0;
};

SlotList slots;  // least recently used first
// The list is reordered by splicing, which keeps iterators valid, so an entry holds until Forget
// clears it.
std::array<std::optional<SlotList::iterator>, kEventSlots> slot_of;
// Events whose control file still bears its draft name.
std::bitset<kEventSlots> drafts;
int kept_open = 0;

std::array<OpenControlFile, kLastCtrlHandle + 1> handles;
CtrlHandle handle_mark = 0;  // none above it is open

void CloseSlotFile(Slot& slot) {
  if (!slot.file) return;
  TrackedClose(std::exchange(slot.file, 0));
  --kept_open;
}

// Empties the event's slot, which is then the next to be used.
void Forget(EventId e) {
  const auto slot = std::exchange(slot_of[e], std::nullopt);
  if (!slot) return;
  CloseSlotFile(**slot);
  (*slot)->event = 0;
  slots.splice(slots.begin(), slots, *slot);
}

bool OpenSlotFile(Slot& slot) {
  if (slot.file) return true;
  // This slot has no file open at this point, so it cannot be the one that loses its file.
  if (kept_open >= kMaxKeptOpen) CloseLruFile();
  const std::string path = drafts[slot.event] ? DraftName(slot.event) : ControlFileName(slot.event);
  slot.file = TrackedOpen(path, dos::kReadWrite);
  if (!slot.file) {
    Log("CACHE: Error opening file %s", path.c_str());
    return false;
  }
  ++kept_open;
  return true;
}

bool Fill(Slot& slot) {
  if (!OpenSlotFile(slot)) return false;
  const int32_t length = dos::Length(slot.file);
  if (length < 0) return false;
  slot.length = length;
  std::array<uint8_t, kMaxCacheSlotSize> buffer;
  const Bytes start = std::span(buffer).first(std::min<size_t>(length, CacheSlotSize()));
  if (!dos::ReadExactly(slot.file, start)) return false;
  CacheWrite(slot.number, 0, start);
  // A file that fits is read from memory from now on; a longer one stays open for reads past the
  // slot. With 1024-byte slots, a file of 900 bytes is closed and one of 1500 is not.
  if (slot.length <= CacheSlotSize()) CloseSlotFile(slot);
  return true;
}

// Brings the control file into the cache as the one used last. Null when it cannot be read.
Slot* CacheLoad(EventId e) {
  if (!Holds(EventExists(e) && !slots.empty(), e)) return nullptr;
  if (!slot_of[e]) {
    // The front slot may be free. Its event is then 0, for which slot_of is never set, and Forget
    // does nothing.
    Forget(slots.front().event);
    slots.front().event = e;
    slot_of[e] = slots.begin();
    if (!Fill(slots.front())) {
      // Otherwise the next call would find the event in slot_of and take the unfilled slot for its
      // file.
      Forget(e);
      return nullptr;
    }
  }
  slots.splice(slots.end(), slots, *slot_of[e]);
  return &slots.back();
}

template <Record T>
std::optional<T> ReadRecord(EventId e, uint32_t position) {
  T record;
  if (ReadControlBytes(e, position, BytesOf(record)) != sizeof(T)) return std::nullopt;
  return record;
}

// Numbers are taken just above the mark, and holes are left: with 1 to 3 open, closing 2 keeps the
// mark at 3, and the next handle is 4. Once the mark is at the last number, the holes are searched
// from the top down. 0 means that none is free.
CtrlHandle FreeHandle() {
  if (handle_mark < kLastCtrlHandle) return ++handle_mark;
  CtrlHandle handle = kLastCtrlHandle;
  while (handle > 0 && handles[handle].event) --handle;
  return handle;
}

}  // namespace

void InitCtrlCache(int count) {
  while (kept_open > 0) CloseLruFile();
  slot_of.fill(std::nullopt);
  // The files had to be closed before this, because their handles are kept in the slots.
  slots.clear();
  for (int number = 1; number <= count; ++number) slots.push_back({number});
}

std::optional<ControlFile> ReadHeader(EventId e) { return ReadRecord<ControlFile>(e, 0); }

bool WriteHeader(EventId e, const ControlFile& header) {
  return WriteControlBytes(e, 0, BytesOf(header));
}

std::optional<FTR> ReadFtr(EventId e, const ControlFile& header, int n) {
  if (n < 1) return std::nullopt;
  return ReadRecord<FTR>(e, FtrPosition(header, n));
}

bool WriteFtr(EventId e, const ControlFile& header, int n, const FTR& ftr) {
  return n >= 1 && WriteControlBytes(e, FtrPosition(header, n), BytesOf(ftr));
}

uint32_t ReadControlBytes(EventId e, uint32_t position, Bytes buffer) {
  Slot* slot = CacheLoad(e);
  if (!slot || position >= slot->length) return 0;
  buffer = buffer.first(std::min<size_t>(buffer.size(), slot->length - position));
  // A range that ends past the slot comes from the disk as a whole: with 512-byte slots, 100 bytes
  // at 450 end at 550.
  if (position + buffer.size() <= CacheSlotSize()) {
    CacheRead(buffer, slot->number, position);
  } else if (!OpenSlotFile(*slot) || !dos::ReadAt(slot->file, position, buffer)) {
    return 0;
  }
  return buffer.size();
}

bool WriteControlBytes(EventId e, uint32_t position, ConstBytes data) {
  Slot* slot = CacheLoad(e);
  if (!slot || !OpenSlotFile(*slot)) return false;
  const bool written = dos::Seek(slot->file, position) >= 0 &&
                       dos::Write(slot->file, data) == static_cast<int32_t>(data.size());
  // After a failure, or across a gap, only the disk knows what the file holds.
  if (!written || position > slot->length) {
    Forget(e);
    return written;
  }
  if (position < CacheSlotSize()) {
    // With 512-byte slots, 100 bytes written at 500 to a file of 500 put 12 into the slot and make
    // the length 600.
    const size_t cached = std::min(data.size(), CacheSlotSize() - position);
    CacheWrite(slot->number, position, data.first(cached));
  }
  // In DOS, writing nothing cuts the file off at the position. Old bytes may remain in the slot
  // beyond that, but reads stop at the length.
  slot->length = data.empty() ? position : std::max<uint32_t>(slot->length, position + data.size());
  return true;
}

uint32_t ControlFileSize(EventId e) {
  const Slot* slot = CacheLoad(e);
  return slot ? slot->length : 0;
}

bool FtrsFit(const ControlFile& header, uint32_t file_size) {
  // The position after the last record is where the table ends; it is computed only once offset
  // and count have passed their own checks.
  return header.ftr_offset >= sizeof(ControlFile) && header.ftr_count <= kMaxAttachments &&
         FtrPosition(header, header.ftr_count + 1) <= file_size;
}

void UseDraftControlFile(EventId e) {
  CacheDrop(e);
  // Has to follow CacheDrop, which clears this flag.
  drafts[e] = true;
}

bool PublishControlFile(EventId e) {
  // The open file goes by the draft name. The slot keeps its contents, which the renaming does not
  // change.
  CacheCloseFile(e);
  MarkDirty(kDirtyChains | kDirtyFlags);
  const std::string draft = DraftName(e), name = ControlFileName(e);
  // The contents, then the chains and flags, are on the disk before the file gets its final name.
  // A stop in between leaves a draft, not a published event that lacks them.
  if (!CommitFile(draft) || !CommitQueue() || !RenameFile(draft, name)) return false;
  if (!dos::CommitName(name)) {
    // The draft flag is still set, so OpenSlotFile will look for the file under its draft name.
    dos::Rename(name, draft);
    return false;
  }
  drafts[e] = false;
  return true;
}

CtrlHandle CtrlOpen(EventId e, uint8_t tag) {
  // Tag 0 marks a closed handle, so none can be opened with it.
  if (!Holds(tag != 0) || !CacheLoad(e)) return 0;
  const CtrlHandle handle = FreeHandle();
  if (handle) handles[handle] = {.event = e, .tag = tag};
  return handle;
}

void CtrlClose(CtrlHandle handle) {
  if (!CtrlTag(handle)) return;
  handles[handle] = {};
  while (handle_mark > 0 && !handles[handle_mark].event) --handle_mark;
}

void CtrlCloseAll(uint8_t tag) {
  for (CtrlHandle handle = handle_mark; handle > 0; --handle) {
    if (handles[handle].tag == tag) CtrlClose(handle);
  }
}

uint8_t CtrlTag(CtrlHandle handle) {
  return handle > 0 && handle <= kLastCtrlHandle ? handles[handle].tag : 0;
}

uint32_t CtrlRead(CtrlHandle handle, Bytes buffer) {
  if (!CtrlTag(handle)) return 0;
  OpenControlFile& open = handles[handle];
  const uint32_t count = ReadControlBytes(open.event, open.position, buffer);
  open.position += count;
  return count;
}

bool CtrlWrite(CtrlHandle handle, ConstBytes data, uint32_t position) {
  if (!Holds(CtrlTag(handle) != 0, handle)) return false;
  OpenControlFile& open = handles[handle];
  if (!WriteControlBytes(open.event, position, data)) return false;
  // The handle's position plays no part in where data goes, but follows the end of it. A cut pulls
  // the position back only from beyond: after a cut at 200, 300 becomes 200 and 100 stays.
  open.position = data.empty() ? std::min(open.position, position) : position + data.size();
  return true;
}

uint32_t CtrlSeek(CtrlHandle handle, int32_t offset, dos::Origin origin) {
  if (!CtrlTag(handle)) return 0;
  OpenControlFile& open = handles[handle];
  if (!Holds(origin <= dos::Origin::kEnd, static_cast<uint8_t>(origin))) return open.position;
  const int64_t length = ControlFileSize(open.event);
  // In the order of the DOS origins: start, current, end. The sum is signed and of 64 bits, so it
  // cannot wrap before it is clamped: in a file of 300, -50 from the end gives 250, +50 gives 300
  // and -400 gives 0.
  const int64_t bases[] = {0, open.position, length};
  return open.position = std::clamp<int64_t>(bases[static_cast<int>(origin)] + offset, 0, length);
}

uint32_t CtrlTell(CtrlHandle handle) { return CtrlTag(handle) ? handles[handle].position : 0; }

uint32_t CtrlSize(CtrlHandle handle) {
  return CtrlTag(handle) ? ControlFileSize(handles[handle].event) : 0;
}

bool EventHasHandles(EventId e) {
  const auto open = std::span(handles).subspan(1, handle_mark);
  return std::ranges::find(open, e, &OpenControlFile::event) != open.end();
}

// Has to run before an event number gets another file, or the slot would go on serving the old
// contents.
void CacheDrop(EventId e) {
  for (CtrlHandle handle = handle_mark; handle > 0; --handle) {
    if (handles[handle].event == e) CtrlClose(handle);
  }
  Forget(e);
  drafts[e] = false;
}

void CacheCloseFile(EventId e) {
  // The contents stay in the slot; an access that needs the file itself opens it again.
  if (slot_of[e]) CloseSlotFile(**slot_of[e]);
}

void CloseLruFile() {
  // The search starts at the slot used longest ago. With no file open it finds none, and nothing
  // happens.
  const auto slot = std::ranges::find_if(slots, &Slot::file);
  if (slot != slots.end()) CloseSlotFile(*slot);
}

CacheFigures GetCacheFigures() {
  if (slots.empty()) return {};
  return {slots.front().number, slots.back().number, handle_mark, kept_open};
}

void CacheStats() {
  // Both ways through the list: a slot that one way misses is lost to the cache.
  LogMessage("cache: \x1B");
  unsigned backwards = 0, in_use = 0;
  for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot, ++backwards) {
    in_use += slot->event != 0;
  }
  LogMessage("cache: \x1A");
  unsigned forwards = 0;
  for (auto slot = slots.begin(); slot != slots.end(); ++slot) ++forwards;
  // The figure in brackets is how many more files can be kept open: with 5 open it is 123.
  Log("Cache: %u-%u/%u, %u/%u(%u)", backwards, forwards, static_cast<unsigned>(Config.cac), in_use,
      kept_open, kMaxKeptOpen - kept_open);
}

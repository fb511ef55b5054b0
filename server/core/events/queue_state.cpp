#include "server/core/events/queue_state.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/pc/file.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/file_layer.h"
#include "server/core/log.h"
#include "server/core/pcl_job.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/boards/reclaim.h"
#include "server/faxdoc/images/convert_schedule.h"

namespace {

struct ArchiveImage {
  le16 events[kArchiveSlotCount];
  le32 audit_numbers[kArchiveSlotCount];
};

struct QueueImage {
  std::array<sle16, kEventSlots> chains;
  std::array<uint8_t, kEventSlots> flags_a, flags_b, flags_c;
  ArchiveImage archive;
  std::array<BoardEntry, kMaxBoards + 1> boards;
};
static_assert(sizeof(QueueImage) == 10888 && offsetof(QueueImage, archive) == 10240);

// The earlier layout, known by its size, has the archive slots further on and no board table.
constexpr size_t kEarlierSize = 14978;
constexpr size_t kEarlierArchiveOffset = 14594;

struct Section {
  uint8_t dirty_bit;
  size_t begin, end;
};
constexpr Section kSections[] = {
    {kDirtyChains, 0, offsetof(QueueImage, flags_a)},
    {kDirtyFlags, offsetof(QueueImage, flags_a), offsetof(QueueImage, archive)},
    {kDirtyArchiveSlots, offsetof(QueueImage, archive), sizeof(QueueImage)},
    {kDirtyBoards, offsetof(QueueImage, boards), sizeof(QueueImage)},
};

uint8_t dirty = 0;
bool file_is_ours = false;  // written whole since start-up
bool failing = false;       // the last flush failed, and the log says so

QueueImage CurrentImage() {
  QueueImage image;
  std::ranges::copy(EvChain, image.chains.begin());
  image.flags_a = EvFlagsA;
  image.flags_b = EvFlagsB;
  image.flags_c = EvFlagsC;
  for (int slot = 0; slot < kArchiveSlotCount; ++slot) {
    image.archive.events[slot] = ArchiveSlots[slot].event;
    image.archive.audit_numbers[slot] = ArchiveSlots[slot].audit_number;
  }
  image.boards = Boards;
  return image;
}

// One write takes in all that is marked, so a stop cannot part the flags from the chains.
bool WriteDirtySections(const QueueImage& image) {
  size_t begin = sizeof(image), end = 0;
  for (const Section& section : kSections) {
    if (!(dirty & section.dirty_bit)) continue;
    begin = std::min(begin, section.begin);
    end = std::max(end, section.end);
  }
  const dos::File file(dos::Open(kQueueFile, dos::kWrite | dos::kDenyNone));
  if (!file) file_is_ours = false;
  return file && dos::WriteAt(file.handle(), begin, BytesOf(image).subspan(begin, end - begin));
}

// A file in the way, read-only or of another owner, is recycled as ZORcreat does with one. Not on
// any other error: the old file is all that a stop would leave.
bool WriteWholeImage(const QueueImage& image) {
  if (dos::WriteWholeFile(kQueueFile, BytesOf(image))) return true;
  if (dos::LastError() != dos::Error::kAccessDenied || !UnlinkFile(kQueueFile)) return false;
  return dos::WriteWholeFile(kQueueFile, BytesOf(image));
}

// Once for each run of failures: the console refresh tries again every second.
void ReportFlush(bool written) {
  if (written) {
    if (std::exchange(failing, false)) Log("%s is written again", kQueueFile);
    return;
  }
  if (std::exchange(failing, true)) return;
  const int error = static_cast<int>(dos::LastError());
  const std::string path = dos::FullPath(kQueueFile).value_or(kQueueFile);
  Log("!Cannot write %s, error=%d", path.c_str(), error);
}

// Nothing is taken for a number that is not in use, and deletion locks do not outlast a restart.
void TakeEventState(const QueueImage& image) {
  for (EventId e = 1; e <= kMaxEvent; ++e) {
    const bool exists = EventExists(e);
    const int16_t chain = image.chains[e];
    const bool sound = chain >= kChainMaster && chain <= kMaxEvent && chain != e;
    EvChain[e] = exists && sound ? chain : kNotChained;
    EvFlagsA[e] = exists ? image.flags_a[e] : 0;
    EvFlagsB[e] = exists ? image.flags_b[e] : 0;
    EvFlagsC[e] = exists ? image.flags_c[e] & ~kLocked : 0;
  }
  for (int slot = 1; slot < kArchiveSlotCount; ++slot) {
    const ArchiveSlot saved{image.archive.events[slot], image.archive.audit_numbers[slot]};
    const bool wanted = EventExists(saved.event) && (EvFlagsA[saved.event] & kArchiveQueued);
    ArchiveSlots[slot] = wanted ? saved : ArchiveSlot{};
  }
}

}  // namespace

ArchiveSlot* FindArchiveSlot(EventId e) {
  const auto slots = std::span(ArchiveSlots).subspan(1);
  const auto slot = std::ranges::find(slots, e, &ArchiveSlot::event);
  return slot == slots.end() ? nullptr : &*slot;
}

void MarkDirty(uint8_t parts) { dirty |= parts; }

bool FlushQueue() {
  if (file_is_ours && !dirty) return true;
  const QueueImage image = CurrentImage();
  const bool written = file_is_ours ? WriteDirtySections(image) : WriteWholeImage(image);
  ReportFlush(written);
  if (!written) return false;
  file_is_ours = true;
  dirty = 0;
  return true;
}

bool CommitQueue() { return FlushQueue() && CommitFile(kQueueFile); }

// The saved board table is not taken: the configuration says which boards there are, and no send
// outlasts a stop.
void ReadQueueDat() {
  const auto contents = dos::ReadWholeFile(kQueueFile);
  if (!contents) return;
  const ConstBytes saved = AsBytes(*contents);
  QueueImage image = Load<QueueImage>(saved);
  if (saved.size() == kEarlierSize)
    image.archive = Load<ArchiveImage>(saved, kEarlierArchiveOffset);
  TakeEventState(image);
  RecountWaitingWork();
}

void RecountWaitingWork() {
  PrintQueue = ArchiveQueue = LibraryQueue = CoverPages = 0;
  PclQueued = PclHeld = D2TWaiting = T2DWaiting = 0;
  for (EventId e = 1; e <= HighestEvent; ++e) {
    PrintQueue += (EvFlagsA[e] & kPrintQueued) != 0;
    ArchiveQueue += (EvFlagsA[e] & kArchiveQueued) != 0;
    LibraryQueue += (EvFlagsA[e] & kAwaitsLibraryFetch) != 0;
    CoverPages += (EvFlagsC[e] & kCoverWanted) != 0;
    PclHeld += (EvFlagsA[e] & kAwaitsPcl) != 0;
    PclQueued += (EvFlagsA[e] & kAwaitsPcl) && !IsChainSlave(e);
    D2TWaiting += (EvFlagsB[e] & kAwaitsDcxToTiff) != 0;
    T2DWaiting += (EvFlagsB[e] & kAwaitsTiffToDcx) != 0;
  }
}

void WriteCoreDump() {
  const std::array<le16, 5> counts = {QueueCount, HighestEvent, TaskStart, RetryRowCount(),
                                      ReceivedAttachments};
  const TrackedFile file(ZORcreat(kCoreDumpFile));
  if (file) dos::WriteExactly(file.handle(), BytesOf(counts));
}

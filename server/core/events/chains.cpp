#include "server/core/events/chains.h"

#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board_table.h"

namespace {

constexpr uint16_t kLeastChainedFtrOffset = 384;

// Fills the file with zeros up to where the FTRs will lie.
bool MakeRoomForFtrs(EventId e, ControlFile& header) {
  uint32_t text_end = ControlFileSize(e);
  if (header.ftr_offset == sizeof(ControlFile)) text_end = sizeof(ControlFile);
  header.ftr_offset = std::max<uint16_t>(header.ftr_offset, kLeastChainedFtrOffset);
  if (text_end >= header.ftr_offset) return true;
  return text_end >= sizeof(ControlFile) &&
         WriteControlBytes(e, text_end, std::vector<uint8_t>(header.ftr_offset - text_end));
}

}  // namespace

std::vector<EventId> ChainSlaves(EventId master) {
  std::vector<EventId> slaves;
  for (EventId e = HighestEvent; e > 0 && master; --e) {
    if (EvChain[e] == master) slaves.push_back(e);
  }
  return slaves;
}

void MakeChainMaster(EventId e) {
  const EventId old_master = ChainMaster(e);
  for (EventId slave : ChainSlaves(old_master)) EvChain[slave] = e;
  EvChain[old_master] = e;
  EvChain[e] = kChainMaster;
  MarkDirty(kDirtyChains);
}

int BoardOfChainMate(EventId e) {
  for (int board = kMaxBoards; board >= 1; --board) {
    const EventId sent = Boards[board].event;
    if (sent && sent != e && ChainMaster(sent) == ChainMaster(e)) return board;
  }
  return 0;
}

bool FilesInPreparation(EventId master) {
  if (EvFlagsB[master] & kAwaitsTiffToDcx) return true;
  return InTaskQueue(master) && ((EvFlagsA[master] & (kAwaitsPcl | kAwaitsLibraryFetch)) ||
                                 (EvFlagsB[master] & kAwaitsDcxToTiff));
}

bool Chain(EventId target, EventId source) {
  auto header = ReadHeader(target);
  if (!header) return Log("!Chain: Couldn't open target %d->%d", source, target), false;
  const auto source_header = ReadHeader(source);
  if (!source_header) return Log("!Chain: Couldn't open source %d->%d", source, target), false;

  if (!MakeRoomForFtrs(target, *header)) return false;
  for (int n = 1; n <= source_header->ftr_count; ++n) {
    const auto ftr = ReadFtr(source, *source_header, n);
    if (!ftr || !WriteFtr(target, *header, n, *ftr)) return false;
  }
  header->ftr_count = source_header->ftr_count;
  header->total_pages = source_header->total_pages;
  if (!WriteHeader(target, *header)) return false;

  // A slave has no attachments of its own; any that were uploaded would pass for the chain's.
  for (const MailboxFile& file : ListEventFiles(EvOwner[target], target)) {
    if (file.shared() && !UnlinkFile(file.NameFor(EvOwner[target], target))) return false;
  }
  const EventId master = ChainMaster(source);
  EvChain[target] = master;
  EvChain[master] = kChainMaster;
  MarkDirty(kDirtyChains);
  return true;
}

// A stop on the way needs no record: start-up gathers a chain's files from all of its events.
void TryTake(EventId e, int count) {
  Trace("*TryTake: E=%u F=%u M=%u", e, count, static_cast<uint16_t>(EvChain[e]));
  if (!IsChainSlave(e)) return;
  const EventId master = ChainMaster(e);
  if (OnBoard(master) || BoardOfChainMate(e) || FilesInPreparation(master)) return;
  MoveChainFiles(master, e);
  MakeChainMaster(e);
}

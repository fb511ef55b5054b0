#include "server/faxdoc/archive.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_time.h"
#include "base/format.h"
#include "platform/imaging/pcx.h"
#include "platform/imaging/tiff.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/requests/pending_work.h"
#include "server/userdb/users.h"

namespace {

constexpr size_t kChunkSize = 512;
constexpr uint8_t kEscape = 0x1B;

// An archived file's extension. When a name is taken, its first digit goes up.
constexpr int kLastSequence = 999;
constexpr int kSequenceDetour = 100;

struct Job {
  int page = 0;             // of ArchiveAttachment; 0 is the attachment itself
  int sequence = 0;         // of the files archived
  bool incomplete = false;  // a file could not be archived

  TrackedFile source, destination;
  std::string destination_path;
  int32_t length = 0, copied = 0;
};
Job job;

// ---- Copying

bool BeginCopy(const std::string& to, const std::string& from) {
  job.source = TrackedFile(TrackedOpen(from, dos::kRead));
  if (!job.source) return false;
  job.destination = TrackedFile(ZORcreat(to));
  job.destination_path = to;
  job.length = dos::Length(job.source.handle());
  job.copied = 0;
  return job.destination && job.length >= 0;
}

// Half a copy is not left behind.
void AbandonCopy() {
  job.source.Close();
  if (!job.destination) return;
  job.destination.Close();
  dos::Delete(job.destination_path);
}

void FreeArchiveSlot(EventId e) {
  ArchiveSlot* slot = FindArchiveSlot(e);
  if (slot == nullptr) return;
  *slot = {};
  MarkDirty(kDirtyArchiveSlots);
}

// ---- The library fetch

// The event and all that share its files.
std::vector<EventId> ChainOf(EventId e) {
  std::vector<EventId> chain = ChainSlaves(ChainMaster(e));
  chain.push_back(ChainMaster(e));
  return chain;
}

FileType TypeOfChunk(ConstBytes chunk) {
  if (BeginsLikeTiff(chunk)) return FileType::kTiff;
  if (Load<le32>(chunk) == kDcxSignature) return FileType::kDcx;
  const auto [first, second] = Load<std::array<uint8_t, 2>>(chunk);
  if (first == kPcxManufacturer) return FileType::kPcx;
  return first == kEscape || second == kEscape ? FileType::kPcl : FileType::kText;
}

int CountDcxPagesInBuffer(ConstBytes chunk) {
  if (Load<le32>(chunk) != kDcxSignature) return 0;
  int pages = 0;
  while (Load<sle32>(chunk, (1 + pages) * sizeof(sle32)) > 0) ++pages;
  return pages;
}

// Records in one event's FTR what the first chunk of the library file tells.
bool DescribeLibraryFile(EventId e, ConstBytes chunk) {
  const std::optional<ControlFile> header = ReadHeader(e);
  std::optional<FTR> ftr = header ? ReadFtr(e, *header, ArchiveAttachment) : std::nullopt;
  if (!ftr) return false;
  if (Config.tov) ftr->type = TypeOfChunk(chunk);
  if (header->transfer_type != TransferType::kFile && Config.afo == 0 &&
      ftr->type == FileType::kDcx && ftr->page_count == 0) {
    ftr->file_size = job.length;
    ftr->page_count = CountDcxPagesInBuffer(chunk);
  }
  return WriteFtr(e, *header, ArchiveAttachment, *ftr);
}

void FailFetch() {
  const EventId e = ArchiveEvent;
  Trace("Lib/Fail: E=%u", e);
  StopArchiver();
  EndChainWithStatus(e, kStatusFileMissing);
  // An event that is no longer a task would be chosen again and again.
  for (EventId member : ChainOf(e)) EvFlagsA[member] &= ~kAwaitsLibraryFetch;
  MarkDirty(kDirtyFlags);
}

// The files may have turned out to be of other types than they were when the event was submitted.
void FinishFetch(const Work& needed) {
  for (EventId e : ChainOf(ArchiveEvent)) {
    EvFlagsA[e] &= ~kAwaitsLibraryFetch;
    if (!InTaskQueue(e)) continue;
    AddWork(e, {.pcl = needed.pcl && !(EvFlagsA[e] & kAwaitsPcl),
                .dcx = needed.dcx && !(EvFlagsB[e] & kAwaitsDcxToTiff),
                .borrowed = IsChainSlave(e)});
  }
  StopArchiver();
  // A second fetch after a restart would overwrite what a conversion has made of the file.
  MarkDirty(kDirtyFlags);
  FlushQueue();
}

void BeginFetch(int attachment, std::string_view name) {
  const EventId e = ArchiveEvent;
  ArchiveAttachment = attachment;
  const std::optional<std::string> path = FindLibraryFile(name, UserRights(EvOwner[e]));
  if (!path || !BeginCopy(AttachName(e, attachment), *path)) return FailFetch();
  Trace("Lib: E=%u F=%u N=%s", e, attachment, path->c_str());
}

void FetchNextFile() {
  Trace("Lib: E=%u", ArchiveEvent);
  const std::optional<ControlFile> header = ReadHeader(ArchiveEvent);
  if (!header) return FailFetch();

  Work needed;
  for (int n = 1; n <= header->ftr_count; ++n) {
    const std::optional<FTR> ftr = ReadFtr(ArchiveEvent, *header, n);
    if (!ftr) return FailFetch();
    if (n > ArchiveAttachment && NamesLibraryFile(ftr->path.view())) {
      return BeginFetch(n, ftr->path.view());
    }
    needed |= WorkFor(*header, *ftr);
  }
  FinishFetch(needed);
}

// ---- The archive run

// The directories below that of key arc, one inside the other, by key arp.
enum Level : uint8_t { kNoLevel, kYear, kYearAndMonth, kMonth, kDay, kHour };
using ArchiveLayout = std::array<Level, 4>;
constexpr std::array<ArchiveLayout, 8> kArchiveLayouts = {{
    {},
    {},
    {kYear},
    {kYearAndMonth},
    {kYear, kMonth},
    {kYearAndMonth, kDay},
    {kYear, kMonth, kDay},
    {kYear, kMonth, kDay, kHour},
}};

std::string LevelName(Level level, DosDate date, DosTime time) {
  switch (level) {
    case kYear:
      return Format("%04u", date.year);
    case kYearAndMonth:
      return Format("%04u.%02u", date.year, date.month);
    case kMonth:
      return Format("%02u", date.month);
    case kDay:
      return Format("%02u", date.day);
    default:
      return Format("%02u", time.hour);
  }
}

std::string MakeArchiveDir(EventId e) {
  std::string directory = Config.arc;
  for (Level level : kArchiveLayouts[Config.arp < kArchiveLayouts.size() ? Config.arp : 0]) {
    if (level == kNoLevel) break;
    directory =
        dos::JoinPath(directory, LevelName(level, UnpackDate(EvDate[e]), UnpackTime(EvTime[e])));
    if (!dos::Exists(directory)) dos::MakeDir(directory);
  }
  return directory;
}

// The copy is made under this name, so that whatever has a number in the archive is whole.
constexpr std::string_view kUnfinishedExtension = "TMP";

std::optional<std::string> FreeArchiveName() {
  const std::string_view path = job.destination_path;
  const std::string stem(path.substr(0, path.size() - kUnfinishedExtension.size()));
  for (int number = job.sequence; number <= kLastSequence; number += kSequenceDetour) {
    const std::string name = stem + Format("%03u", number);
    const bool taken = dos::Exists(name);
    // The first line names the file that is in the way, a second the name that is used instead.
    if (taken ? number == job.sequence : number > job.sequence + kSequenceDetour) {
      Log("!ARCHIVE: Write denied %s", name.c_str());
    }
    if (!taken) return name;
  }
  return std::nullopt;
}

// The event's own files may be released once this is done.
bool FileArchiveCopy() {
  const std::optional<std::string> name = FreeArchiveName();
  return name && dos::Commit(job.destination.handle()) &&
         dos::Rename(job.destination_path, *name) && dos::CommitName(*name);
}

void ArchiveCopyFailed() {
  Log("!ARCHIVE: Unable to archive attachment %u of event#%u", ArchiveAttachment, ArchiveEvent);
  AbandonCopy();
  job.incomplete = true;
}

// An attachment's pages, with key afo or when there is nothing else of it; otherwise itself.
std::optional<std::string> NextArchiveSource(int attachments) {
  const EventId e = ArchiveEvent;
  if (job.page != 0 && job.page < kMaxPages) {
    const std::string next_page = PageName(e, ArchiveAttachment, ++job.page);
    if (dos::Exists(next_page)) return next_page;
  }
  if (ArchiveAttachment >= attachments) return std::nullopt;

  const std::string attachment = AttachName(e, ++ArchiveAttachment);
  const std::string first_page = PageName(e, ArchiveAttachment, 1);
  job.page = (Config.afo != 0 || !dos::Exists(attachment)) && dos::Exists(first_page);
  return job.page != 0 ? first_page : attachment;
}

void EndArchiveRun() {
  const EventId e = ArchiveEvent;
  Trace("Lib/Fail: E=%u", e);
  FreeArchiveSlot(e);
  ArchiverBusy = false;
  if (!job.incomplete) return;
  EvFlagsA[e] &= ~kArchiveQueued;
  MarkDirty(kDirtyFlags);
  ArchiveEvent = 0;
}

void ArchiveNextFile() {
  const std::optional<ControlFile> header = ReadHeader(ArchiveEvent);
  if (!header) ArchiveCopyFailed();
  const std::optional<std::string> source =
      header ? NextArchiveSource(header->ftr_count) : std::nullopt;
  if (!source) return EndArchiveRun();

  // There are fewer slots than events that may wait.
  const ArchiveSlot* slot = FindArchiveSlot(ArchiveEvent);
  const uint32_t audit_number =
      slot && slot->audit_number != 0 ? slot->audit_number : header->audit_number.get();
  const std::string name = Format("%08u.", audit_number).append(kUnfinishedExtension);
  ++job.sequence;
  if (!BeginCopy(dos::JoinPath(MakeArchiveDir(ArchiveEvent), name), *source)) ArchiveCopyFailed();
}

// ---- Both

bool CopyChunk() {
  std::array<uint8_t, kChunkSize> buffer;
  const Bytes chunk = Bytes(buffer).first(std::min<size_t>(kChunkSize, job.length - job.copied));
  if (!dos::ReadExactly(job.source.handle(), chunk) ||
      !dos::WriteExactly(job.destination.handle(), chunk)) {
    return false;
  }
  if (ArchiverFetches && job.copied == 0) {
    for (EventId e : ChainOf(ArchiveEvent)) {
      if (!DescribeLibraryFile(e, chunk)) return false;
    }
  }
  job.copied += chunk.size();
  if (job.copied < job.length) return true;

  job.source.Close();
  return (ArchiverFetches || FileArchiveCopy()) && job.destination.Close();
}

}  // namespace

void StartArchiver(EventId e) {
  StopArchiver();
  ArchiveEvent = e;
  ArchiverBusy = true;
  ArchiverFetches = EvFlagsA[e] & kAwaitsLibraryFetch;
}

void ArchiveStep() {
  if (!ArchiverBusy) return;
  if (!job.source) return ArchiverFetches ? FetchNextFile() : ArchiveNextFile();
  if (!CopyChunk()) return ArchiverFetches ? FailFetch() : ArchiveCopyFailed();
}

void StopArchiver() {
  AbandonCopy();
  job = {};
  ArchiverBusy = ArchiverFetches = false;
  ArchiveEvent = ArchiveAttachment = 0;
}

int ArchivePercentDone() { return job.length > 0 ? int64_t{100} * job.copied / job.length : 0; }

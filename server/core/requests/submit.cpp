#include "server/core/requests/submit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/scope_exit.h"
#include "platform/gfax/text_document.h"
#include "platform/pc/file.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/requests/access.h"
#include "server/core/requests/attachments.h"
#include "server/core/requests/cas_calls.h"
#include "server/core/requests/destination.h"
#include "server/core/requests/pending_work.h"
#include "server/core/requests/upload.h"

namespace {

// The answer whenever a file of the event could not be written.
constexpr Result kNotSaved = kNoDiskSpace;

// An event between its upload and its queue.
struct Draft {
  EventId event;
  int uploads;  // attachments only
  uint16_t rights;
  ControlFile header = {};
  Work work = {};
};

// ---- The header

// Whatever a workstation put into these fields, only the server's own findings belong there.
void ClearServerFields(ControlFile& header) {
  header.board = 0;
  header.retries = 0;
  header.audit_number = 0;
  header.board_result = 0;
}

// The last upload becomes the control file.
Result OpenDraft(Draft& draft) {
  const EventId e = draft.event;
  if (!RenameFile(AttachName(e, draft.uploads + 1), DraftName(e))) return kNotSaved;
  UseDraftControlFile(e);
  const auto uploaded = ReadHeader(e);
  // A number that is cut short would be somebody else's.
  if (!uploaded || !uploaded->destination.terminated()) return kBadControlFile;

  ControlFile& header = draft.header = *uploaded;
  ClearServerFields(header);
  header.status = kStatusWaiting;
  header.owner = EvOwner[e];
  if (Config.phe != 0) header.queue_option = Config.phe - 1;
  RushReschedule(header, EvOwner[e], draft.rights);
  EvFlagsA[e] |= static_cast<uint8_t>(header.event_type) & kCasTypeMask;
  return kDone;
}

// ---- The attachments

// The uploads are numbered without gaps, but a library file takes up a number too. `places` are
// the numbers of the attachments that are not library files.
bool PutUploadsInPlace(const Draft& draft, const std::vector<int>& places) {
  for (int n = draft.uploads; n >= 1; --n) {
    const std::string upload = AttachName(draft.event, n);
    if (n > std::ssize(places)) {
      UnlinkIfPresent(upload);
      continue;
    }
    const std::string place = AttachName(draft.event, places[n - 1]);
    if (!CommitFile(upload) || (place != upload && !RenameFile(upload, place))) return false;
  }
  return true;
}

// The pages that the board will send: text is counted as the board sets it.
int CountPages(const ControlFile& header, const FTR& ftr, std::string_view path) {
  if (header.transfer_type == TransferType::kFile) return 1;
  if (ftr.type != FileType::kDcx && ftr.type != FileType::kText && ftr.type != FileType::kTiff) {
    return 1;
  }
  if (ftr.type == FileType::kText && NamesLibraryFile(ftr.path.view())) return 0;
  if (!dos::IsFile(path)) return 0;

  if (ftr.type == FileType::kDcx) {
    const TrackedFile file(TrackedOpen(path, dos::kRead));
    return file ? CountDcxPages(file.handle()) : 0;
  }
  const std::optional<std::string> contents = dos::ReadWholeFile(path);
  if (!contents) return 0;
  if (ftr.type == FileType::kTiff) return CountTiffPages(*contents);
  return gfax::CountTextPages(*contents, ftr.text_size != 0);
}

// Fills in the attachment's type, size and pages, and notes the work that it needs.
void CompleteFtr(Draft& draft, int n, FTR& ftr) {
  const bool in_library = NamesLibraryFile(ftr.path.view());
  std::string path = AttachName(draft.event, n);
  if (in_library) {
    if (const auto found = FindLibraryFile(ftr.path.view(), draft.rights)) {
      path = *found;
      ftr.type = SniffFileType(path);
    }
  }

  const Work work = WorkFor(draft.header, ftr);
  if (work.pcl) {
    // The converter supplies both.
    ftr.file_size = 1;
    ftr.page_count = 0;
  } else {
    // The page limit rests on this count, so an attachment has at least the pages that are in it.
    const int counted = std::min(CountPages(draft.header, ftr, path), int{UINT16_MAX});
    ftr.page_count = std::max<int>(ftr.page_count, counted);
  }
  if (work.dcx) Log("Marking e#%u a#%u for conversion", draft.event, n);
  if (ftr.file_size == 0 && !in_library) ftr.file_size = FileSizeByPath(path);
  draft.header.total_pages += ftr.page_count;
  draft.work |= work;
}

Result CompleteAttachments(Draft& draft) {
  const EventId e = draft.event;
  ControlFile& header = draft.header;
  if (!FtrsFit(header, ControlFileSize(e))) return kBadControlFile;

  std::vector<FTR> ftrs;
  std::vector<int> places;
  for (int n = 1; n <= header.ftr_count; ++n) {
    const auto ftr = ReadFtr(e, header, n);
    if (!ftr) return kBadControlFile;
    ftrs.push_back(*ftr);
    if (!NamesLibraryFile(ftr->path.view())) places.push_back(n);
  }
  if (!PutUploadsInPlace(draft, places)) return kNotSaved;

  draft.work.cover = header.cover_page != 0;
  header.total_pages = draft.work.cover ? 1 : 0;
  for (int n = 1; n <= header.ftr_count; ++n) {
    CompleteFtr(draft, n, ftrs[n - 1]);
    if (!WriteFtr(e, header, n, ftrs[n - 1])) return kNotSaved;
  }
  return kDone;
}

Result ShareAttachments(Draft& draft, EventId source) {
  const EventId e = draft.event;
  // The source's records go where this header says; past the file's end the file would be
  // filled out with nothing up to there.
  if (draft.header.ftr_offset < sizeof(ControlFile) ||
      draft.header.ftr_offset > ControlFileSize(e)) {
    return kBadControlFile;
  }
  if (Config.deb) Log("Chain %d<-%d", e, source);
  if (!PutUploadsInPlace(draft, {}) || !WriteHeader(e, draft.header)) return kNotSaved;
  if (!Chain(e, source)) return kFileNotFound;

  const auto header = ReadHeader(e);
  if (!header || !FtrsFit(*header, ControlFileSize(e))) return kBadControlFile;
  draft.header = *header;
  draft.work = RemainingWork(e, *header);
  return kDone;
}

// ---- The queue

// From here on a restart finds the event.
bool Publish(const Draft& draft) {
  const EventId e = draft.event;
  if (dos::IsFile(ImageName(e)) && !CommitFile(ImageName(e))) return false;
  if (!WriteHeader(e, draft.header)) return false;
  AddWork(e, draft.work);
  MarkDirty(kDirtyChains);
  return PublishControlFile(e);
}

// A refused send stays in the log queue, for its owner to see. It is cancelled in its file from
// the first, so that no restart takes it for a task.
void PublishAsCancelled(Draft& draft) {
  draft.header.status = kStatusCancelled;
  draft.work = {};
  if (!Publish(draft)) return;
  IndexTask(draft.event, draft.header);
  Cancel(draft.event, false);
}

Result Enqueue(Draft& draft) {
  if (!Publish(draft)) return kNotSaved;
  // Only now, since a restart removes the files that carry a draft's number.
  if (!TakeFilesFor(draft.event, draft.header, draft.work)) return kEventOnBoard;
  IndexTask(draft.event, draft.header);
  return draft.event;
}

Result EnqueueIfAllowed(Draft& draft) {
  const Result refusal = CheckSend(draft.header);
  if (refusal == kDone) return Enqueue(draft);
  PublishAsCancelled(draft);
  return refusal;
}

// An event that a commit did not bring into a queue leaves nothing behind.
void DiscardUnlessQueued(EventId e) {
  if (EvType[e] == kEvBeingCreated) WipeEvent(e);
}

bool WriteServerControlFile(std::string_view path, const std::string& contents) {
  TrackedFile file(ZORcreat(path));
  return file && dos::WriteExactly(file.handle(), AsBytes(contents)) && file.Close();
}

}  // namespace

Result SubmitTask(SessionRec& session) {
  const auto files = FinishUpload(session);
  if (!files) return kFileNotFound;
  const ScopeExit discard([&] { DiscardUnlessQueued(files->event); });
  if (!files->intact) return kNotSaved;

  Draft draft{files->event, files->count - 1, session.Rights};
  if (const Result refusal = OpenDraft(draft)) return refusal;
  if (const Result refusal = CompleteAttachments(draft)) return refusal;
  return EnqueueIfAllowed(draft);
}

Result ForwardEvent(SessionRec& session, EventId source) {
  const auto files = FinishUpload(session);
  if (!files) return kFileNotFound;
  const ScopeExit discard([&] { DiscardUnlessQueued(files->event); });
  if (!files->intact) return kNotSaved;
  Trace("*ForwardEvent: E=%u <- E=%u", files->event, source);
  if (const Result refusal = CheckCommitted(session, source)) return refusal;
  if (EvFlagsB[source] & kAwaitsTiffToDcx) return kEventInUse;

  Draft draft{files->event, files->count - 1, session.Rights};
  if (const Result refusal = OpenDraft(draft)) return refusal;
  if (const Result refusal = ShareAttachments(draft, source)) return refusal;
  const Result result = EnqueueIfAllowed(draft);

  const bool source_was_received =
      CasTypeOf(source) == CasEventType::kReceive && !InTaskQueue(source) && !OnBoard(source);
  // Only one who could have taken the reception away may take its files: for anybody else the two
  // events share them, and the reception keeps its own.
  if (result == draft.event && source_was_received && (Config.rte & kRteOnForwarding) &&
      MayChange(session, source)) {
    GiveUp(source, draft.header.ftr_count, true);
  }
  return result;
}

EventId SubmitServerEvent(ControlFile header, std::string_view cover_text, FileType type,
                          std::string_view path) {
  if (!dos::IsFile(path)) return 0;
  const EventId e = AllocEvent(kEvBeingCreated);
  if (e == 0) return 0;
  EvOwner[e] = kServerMailbox;
  const ScopeExit discard([e] { DiscardUnlessQueued(e); });

  header.ftr_count = 1;
  header.ftr_offset = static_cast<uint16_t>(sizeof header + cover_text.size());
  FTR ftr{};
  ftr.type = type;
  ftr.path = path;
  std::string control_file(AsText(BytesOf(header)));
  control_file.append(cover_text).append(AsText(BytesOf(ftr)));

  Draft draft{e, 1, 0};
  const bool ready = CopyFile(AttachName(e, 1), path) &&
                     WriteServerControlFile(AttachName(e, 2), control_file) &&
                     OpenDraft(draft) == kDone && CompleteAttachments(draft) == kDone;
  return ready && Enqueue(draft) == e ? e : 0;
}

void RushReschedule(ControlFile& header, MailboxId mailbox, uint16_t rights) {
  const uint16_t date = PackDate(ServerGetDate());
  const uint16_t time = PackTime(ServerGetTime());
  const uint32_t wanted = QueueKey(header.date, header.time);
  if (wanted != 0) {
    if ((rights & kRightRushJobs) || wanted >= QueueKey(date, time)) return;
    Log("User#%u Rush job rescheduled to ASAP", mailbox);
  }
  header.date = date;
  header.time = time;
}

void IndexTask(EventId e, const ControlFile& header) {
  EvDate[e] = header.date;
  EvTime[e] = header.time;
  EvType[e] = NamesMailbox(header.destination.view()) ? kEvMessageTask : kEvTask;
  IndexEvent(e);
}

/*
 * Opens an event's control file, attachments and pages, or a library file, for a workstation, and
 * keeps the status kept with them. OpenFile checks that the caller may see the event, settles the
 * file number and opens by it, 0 being the control file. Files are opened under the session's
 * slot, which the DOS gateway later compares before it reads, seeks or closes.
 */
#include <optional>
#include <string>

#include "platform/pc/dos.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/requests/access.h"
#include "server/core/requests/attachments.h"
#include "server/core/requests/cas_calls.h"
#include "server/core/requests/gateway.h"

namespace {

constexpr uint16_t kEveryAttachment = 0xFFFF;

// The file that the caller means; nothing when the event is not in the queue that they named.
std::optional<uint16_t> ChosenFile(const SessionRec& session, const RequestPacket& packet) {
  const uint8_t queue = packet.dx.low;
  // Only workstations from kWksVersion31 on have their queue checked, and kNoQueue skips the check
  // for them too. The range test must stay ahead of InQueue, which would otherwise get a number
  // that is no queue.
  if (session.WksVersion >= kWksVersion31 && queue != kNoQueue &&
      (queue >= kQueueCount || !InQueue(packet.bx, Queue{queue}))) {
    return std::nullopt;
  }
  // The log queue means the control file whatever CX holds.
  return queue == kLogQueue ? 0 : packet.cx.get();
}

// These two return the handle as a workstation knows it, or 0.
uint16_t OpenControlFile(const SessionRec& session, EventId e) {
  if (EvType[e] == kEvBeingCreated || !MayOpenAnotherFile(session)) return 0;
  const CtrlHandle handle = CtrlOpen(e, SlotOf(session));
  // Control handles are shifted up by kControlHandle, by which the gateway knows them. Without the
  // test for 0, a failed open would look like the valid handle kControlHandle.
  return handle == 0 ? 0 : kControlHandle + handle;
}

uint16_t OpenForReading(const SessionRec& session, std::string_view path, RequestPacket& packet) {
  if (!MayOpenAnotherFile(session)) return 0;
  const dos::Handle handle = TrackedOpen(path, dos::kRead, SlotOf(session));
  if (handle != 0) PutFileStamp(packet, handle);
  return handle;
}

uint16_t OpenAttachmentOrPage(const SessionRec& session, EventId e, uint16_t file,
                              RequestPacket& packet) {
  // A number above kPageOfAttachment asks for a single page: kPageOfAttachment + 2 with 3 in DH is
  // page 3 of attachment 2.
  const bool page = file > kPageOfAttachment;
  const int attachment = page ? file - kPageOfAttachment : file;
  if (attachment > kMaxAttachments) return 0;
  const std::string path =
      page ? PageName(e, attachment, packet.dx.high) : AttachName(e, attachment);
  const uint16_t handle = OpenForReading(session, path, packet);
  if (handle != 0) SetFtrStatus(e, file, FtrStatus::kOpened);
  return handle;
}

}  // namespace

Reply OpenFile(SessionRec& session, RequestPacket& packet) {
  constexpr uint16_t kLength = WithData(sizeof(FileStamp));
  const EventId e = packet.bx;
  if (const Result refusal = CheckVisible(session, e)) return {refusal, kLength};
  const auto file = ChosenFile(session, packet);
  if (!file) return {kNoSuchEvent, kLength};

  const uint16_t handle =
      *file == 0 ? OpenControlFile(session, e) : OpenAttachmentOrPage(session, e, *file, packet);
  if (handle == 0) {
    Trace("*OpenFile: TRX Failure E=%u F=%u", e, packet.cx.get());
    return {kFileNotFound, kLength};
  }
  // BX held the event until now and gives way to the handle, which later DOS calls send back.
  packet.bx = handle;
  return {kDone, kLength};
}

Reply OpenByPath(SessionRec& session, RequestPacket& packet) {
  const auto name = DataText(packet);
  const auto path = name ? FindLibraryFile(*name, session.Rights) : std::nullopt;
  packet.bx = path ? OpenForReading(session, *path, packet) : 0;
  return {packet.bx != 0 ? kDone : kFileNotFound, kThroughBx};
}

Reply AttachmentsPresent(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  if (const Result refusal = CheckVisible(session, e)) return {refusal, kThroughDx};
  // CX carries the question in and the answer out.
  packet.cx = packet.cx == kEveryAttachment ? HasEveryAttachment(e) : HasAttachment(e, packet.cx);
  return {kDone, kThroughDx};
}

Reply CoverStatus(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  // Changing the cover status needs more than seeing the event, hence CheckChangeable. The whole
  // header is read, altered in one field and written back.
  if (const Result refusal = CheckChangeable(session, e)) return refusal;
  auto header = ReadHeader(e);
  if (!header) return kNoSuchEvent;
  header->cover_status = packet.cx.low;
  return WriteHeader(e, *header) ? kDone : kNoDiskSpace;
}

void SetFtrStatus(EventId e, int attachment, FtrStatus status) {
  if (EvType[e] == kEvBeingCreated) return;
  const auto header = ReadHeader(e);
  if (!header || attachment < 1 || attachment > header->ftr_count) return;
  auto ftr = ReadFtr(e, *header, attachment);
  // An unchanged status costs no write.
  if (!ftr || ftr->status == status) return;
  // A status that ranks above kUnread is never set back to it.
  if (status == FtrStatus::kUnread && ftr->status > status) return;
  ftr->status = status;
  WriteFtr(e, *header, attachment, *ftr);
}

#include "server/core/requests/upload.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>

#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_store.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/requests/reply.h"

namespace {

struct Upload {
  EventId event = 0;
  uint16_t files = 0;  // the highest number that was opened
  bool intact = true;
  std::bitset<kTrackedHandles> open;
};
std::array<Upload, kMaxSessions + 1> uploads;

uint16_t debug_packet_count = 0;

Upload& UploadOf(const SessionRec& session) { return uploads[SlotOf(session)]; }

// Somebody may have deleted the event meanwhile, and its number may have gone to another.
bool StillUploading(const SessionRec& session) {
  const EventId e = UploadOf(session).event;
  return e != 0 && EvType[e] == kEvBeingCreated && EvOwner[e] == session.Mailbox;
}

bool HasUploadEvent(const SessionRec& session) {
  return session.UploadEvent != 0 && StillUploading(session);
}

void CloseUploadFiles(const SessionRec& session) {
  const Upload& upload = UploadOf(session);
  for (dos::Handle handle = 1; upload.open.any(); ++handle) {
    if (upload.open[handle]) CloseSessionFile(session, handle);
  }
}

void ForgetUpload(SessionRec& session) {
  UploadOf(session) = {};
  session.UploadEvent = 0;
  session.UploadCount = 0;
}

// Files held open for reading, by this session or by others, never keep an upload out.
bool MayCreateUploadFile(const SessionRec& session) {
  return UploadOf(session).open.none() || MayOpenAnotherFile(session);
}

// Returns the handle, 0 when the file cannot be made, or a refusal.
Result OpenUploadFile(SessionRec& session, const UploadOpening& opening) {
  const int number = session.UploadCount + (opening.same_number ? 0 : 1);
  if (!HasUploadEvent(session) || number > kMaxAttachments) return kNotServed;

  Upload& upload = UploadOf(session);
  session.UploadCount = number;
  upload.files = std::max(upload.files, session.UploadCount);
  const std::string path = AttachName(upload.event, number);
  Log("Uploading/%u '%s'", SlotOf(session), path.c_str());
  if (!CheckDiskSpace(opening.size)) {
    AbandonUpload(session);
    Log(", DISK FULL!");
    return kDiskFull;
  }

  const dos::Handle handle = MayCreateUploadFile(session) ? ZORcreat(path, SlotOf(session)) : 0;
  if (handle == 0) {
    upload.intact = false;
  } else {
    upload.open.set(handle);
  }
  return handle;
}

void CloseUploadFile(const SessionRec& session, RequestPacket& packet) {
  const dos::Handle handle = packet.bx;
  XP_Relisten(packet);
  if (HandleTag(handle) == SlotOf(session)) CloseSessionFile(session, handle);
  Log("Uploading/%u complete", SlotOf(session));
}

void WriteUploadData(const SessionRec& session, RequestPacket& packet) {
  const uint8_t slot = SlotOf(session);
  const uint16_t received = XP_Length;
  // Reply before writing, so that the workstation's next packet overlaps the disk.
  RequestPacket request = packet;
  if (request.cx == 0) {
    request.cx = packet.cx = UploadWindow();
    XP_Report(packet, kThroughDx);
  } else {
    XP_Relisten(packet);
  }
  if (Config.deb >= 2) {
    Log("Uploading/%u %u bytes / %u pkt", slot, request.ax.get(), ++debug_packet_count);
  }

  const dos::Handle handle = request.bx;
  const size_t came =
      received > offsetof(RequestPacket, data) ? received - offsetof(RequestPacket, data) : 0;
  const size_t announced = std::min<size_t>(request.ax, kPacketDataSize);
  const ConstBytes data(request.data, std::min(announced, came));
  const bool own = HandleTag(handle) == slot;
  const bool written = own && dos::WriteExactly(handle, data);
  if (!written) Log("!UploadWrite error/PreACK, sess=%d byt=%zu fh=%d", slot, data.size(), handle);
  // Zeros in place of the bytes that never came would pass for the file's own.
  if (written && data.size() < announced) {
    Log("!Uploading/%u: %zu bytes announced, %zu came", slot, announced, data.size());
  }
  if (own && UploadOf(session).open[handle] && (!written || data.size() < announced)) {
    UploadOf(session).intact = false;
  }
  if (Config.deb >= 2) {
    Log(", window %u", request.cx.get());
    Log("!Commands=%u, UnusedBuffers=%u", Commands, UnusedBuffers);
  }
}

}  // namespace

EventId BeginUpload(SessionRec& session) {
  AbandonUpload(session);
  const EventId e = AllocEvent(kEvBeingCreated);
  if (e != 0) EvOwner[e] = session.Mailbox;
  UploadOf(session).event = e;
  session.UploadEvent = e;
  return e;
}

void AbandonUpload(SessionRec& session) {
  CloseUploadFiles(session);
  if (StillUploading(session)) WipeEvent(UploadOf(session).event);
  ForgetUpload(session);
}

void UploadWrite(SessionRec& session, RequestPacket& packet) {
  if (packet.bx == 0) {
    SendReply(packet, OpenUploadFile(session, Load<UploadOpening>(packet.data)));
  } else if (packet.ax == 0) {
    CloseUploadFile(session, packet);
  } else {
    WriteUploadData(session, packet);
  }
}

uint16_t UploadWindow() {
  constexpr uint16_t kScarceBuffers = 20;
  constexpr int kSpareBuffers = 30;
  constexpr int kSmallestWindow = 30;
  constexpr int kLargestWindow = 80;
  if (UnusedBuffers <= kScarceBuffers) return 0;
  return std::clamp(UnusedBuffers - kSpareBuffers, kSmallestWindow, kLargestWindow);
}

void CloseSessionFile(const SessionRec& session, dos::Handle handle) {
  Upload& upload = UploadOf(session);
  const bool closed = HandleTag(handle) == SlotOf(session) && TrackedClose(handle);
  if (upload.open[handle] && !closed) upload.intact = false;
  upload.open.reset(handle);
}

void RestoreUpload(SessionRec& session, EventId e, uint16_t count) {
  const Upload& upload = UploadOf(session);
  const bool real = e == upload.event && count <= upload.files;
  session.UploadEvent = real ? e : 0;
  session.UploadCount = real ? count : 0;
}

std::optional<UploadedFiles> FinishUpload(SessionRec& session) {
  if (!HasUploadEvent(session) || session.UploadCount == 0) return std::nullopt;
  CloseUploadFiles(session);
  const Upload& upload = UploadOf(session);
  const UploadedFiles files{upload.event, session.UploadCount, upload.intact};
  for (int n = files.count + 1; n <= upload.files; ++n) UnlinkIfPresent(AttachName(files.event, n));
  ForgetUpload(session);
  return files;
}

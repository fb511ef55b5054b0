/*
 * Carries out open, close, read, delete and seek for a workstation's program and answers as DOS
 * would, with a value or error code in AX and failure in the carry flag. Handles from
 * kControlHandle up go to the control file cache and lower ones to DOS. Calls that take a handle
 * first check that it was opened under the session's slot. Every way out of GwDos passes through
 * Finish, which sets the flag.
 */
#include "server/core/requests/gateway.h"

#include <optional>
#include <string>

#include "platform/pc/dos.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/log.h"
#include "server/core/requests/access.h"
#include "server/core/requests/dispatch.h"
#include "server/core/requests/upload.h"

namespace {

// What a DOS call leaves in AX and in the carry flag.
struct Outcome {
  // Success is the default, so an Outcome of a value alone leaves the carry flag clear.
  uint16_t ax;
  bool failed = false;
};

Outcome Failure(uint16_t code) { return {code, true}; }
Outcome Failure(dos::Error error) { return Failure(static_cast<uint16_t>(error)); }

bool IsControlHandle(uint16_t handle) { return handle >= kControlHandle; }

// Both kinds of handle carry the slot that opened them. The cache counts its handles from its own
// base, so kControlHandle is taken off before asking it.
bool OwnsHandle(const SessionRec& session, uint16_t handle) {
  const uint8_t tag =
      IsControlHandle(handle) ? CtrlTag(handle - kControlHandle) : HandleTag(handle);
  return tag == SlotOf(session);
}

std::optional<std::string> FindNamedFile(const SessionRec& session, const RequestPacket& packet) {
  const auto name = DataText(packet);
  return name ? FindLibraryFile(*name, session.Rights) : std::nullopt;
}

Outcome Open(const SessionRec& session, RequestPacket& packet) {
  // The sharing mode is not heeded: no workstation may lock the server out of a file.
  const uint8_t access = packet.ax.low & dos::kAccessMask;
  // Anything but reading is for supervisors, and others are refused before the name is looked up.
  if (access != dos::kRead && !IsSupervisor(session)) return Failure(dos::Error::kAccessDenied);
  const auto path = FindNamedFile(session, packet);
  if (!path) return Failure(kNotInLibrary);
  if (access > dos::kReadWrite) return Failure(dos::Error::kInvalidAccess);
  // Tested before the open, so a session at its limit never gets a handle that would have to be
  // closed again.
  if (!MayOpenAnotherFile(session)) return Failure(dos::Error::kTooManyOpenFiles);

  const dos::Handle handle = TrackedOpen(*path, access, SlotOf(session));
  if (handle == 0) return Failure(dos::LastError());
  PutFileStamp(packet, handle);
  return {static_cast<uint16_t>(handle)};
}

Outcome Close(const SessionRec& session, const RequestPacket& packet) {
  if (!OwnsHandle(session, packet.bx)) {
    Log("User#%u tried to close wrong file %d", session.Mailbox, packet.bx.get());
    return Failure(kNotYourHandle);
  }
  if (IsControlHandle(packet.bx)) {
    CtrlClose(packet.bx - kControlHandle);
  } else {
    CloseSessionFile(session, packet.bx);
  }
  // A successful close gives AX back as it came.
  return {packet.ax};
}

Reply Finish(RequestPacket& packet, Outcome outcome, uint16_t length = kThroughAx) {
  // The flag takes the place of the packet class, so nothing after this may read the class as
  // such; ServeDosCall takes the flag from there.
  packet.packet_class = outcome.failed ? kCarrySet : kCarryClear;
  return {outcome.ax, length};
}

Reply Read(const SessionRec& session, RequestPacket& packet) {
  if (!OwnsHandle(session, packet.bx)) return Finish(packet, Failure(kNotYourHandle));
  // The data is read into the packet itself, so CX must fit its data area before the buffer is
  // formed.
  if (packet.cx == 0 || packet.cx > kPacketDataSize) {
    return Finish(packet, Failure(dos::Error::kInvalidFunction));
  }

  const Bytes buffer(packet.data, packet.cx);
  if (IsControlHandle(packet.bx)) {
    const auto count = static_cast<uint16_t>(CtrlRead(packet.bx - kControlHandle, buffer));
    // Reading 0 bytes from a control file is a failure, while from a DOS file it succeeds, which
    // is how a program sees the end of the file.
    return Finish(packet, {count, count == 0}, WithData(count));
  }
  const int32_t count = dos::Read(packet.bx, buffer);
  if (count < 0) return Finish(packet, Failure(dos::LastError()));
  // Only as much data as was read goes back.
  return Finish(packet, {static_cast<uint16_t>(count)}, WithData(count));
}

Outcome Delete(const SessionRec& session, const RequestPacket& packet) {
  if (!IsSupervisor(session)) return Failure(dos::Error::kAccessDenied);
  const auto path = FindNamedFile(session, packet);
  if (!path) return Failure(kNotInLibrary);
  return dos::Delete(*path) ? Outcome{packet.ax} : Failure(dos::LastError());
}

Outcome Seek(const SessionRec& session, RequestPacket& packet) {
  if (!OwnsHandle(session, packet.bx)) return Failure(kNotYourHandle);
  const dos::Origin origin{packet.ax.low};
  if (origin > dos::Origin::kEnd) return Failure(dos::Error::kInvalidFunction);

  // CX is the high half and DX the low one: 0xFFFF and 0xFFFE make an offset of -2.
  const auto offset = static_cast<int32_t>(uint32_t{packet.cx} << 16 | packet.dx);
  int32_t position;
  if (IsControlHandle(packet.bx)) {
    // Control files take only offsets from -65536 to 65535, which are those with 0 or 0xFFFF in
    // CX.
    if (packet.cx != 0 && packet.cx != 0xFFFF) return Failure(dos::Error::kSeekError);
    position = CtrlSeek(packet.bx - kControlHandle, offset, origin);
  } else {
    position = dos::Seek(packet.bx, offset, origin);
    if (position < 0) return Failure(dos::LastError());
  }
  // The new position goes back in halves: 0x12345 gives 1 in DX and 0x2345 in AX.
  packet.dx = static_cast<uint16_t>(position >> 16);
  return {static_cast<uint16_t>(position)};
}

}  // namespace

Reply GwDos(SessionRec& session, RequestPacket& packet) {
  session.LastFunc = packet.ax.high;
  switch (DosCall{packet.ax.high}) {
    case DosCall::kOpen:
      return Finish(packet, Open(session, packet), WithData(sizeof(FileStamp)));
    case DosCall::kClose:
      return Finish(packet, Close(session, packet));
    case DosCall::kRead:
      return Read(session, packet);
    case DosCall::kDelete:
      return Finish(packet, Delete(session, packet));
    case DosCall::kSeek:
      return Finish(packet, Seek(session, packet), kThroughDx);
    case DosCall::kEndProgram:
      // Only the program has ended, so this is ReleaseSession and not the EndSession of a logout.
      ReleaseSession(SlotOf(session));
      return Finish(packet, {kDone});
  }
  // Reached only by a function with no case above. The caller's own AX then goes back as the error
  // code.
  LogUnknownPacket(packet.ax.high, session.Mailbox);
  return Finish(packet, Failure(packet.ax));
}

void PutFileStamp(RequestPacket& packet, uint16_t handle) {
  // A stamp that cannot be read is replaced by an empty one, so the open still succeeds.
  const dos::FileTime stamp = dos::GetFileTime(handle).value_or(dos::FileTime{});
  Store(packet.data, 0, FileStamp{stamp.time, stamp.date});
}

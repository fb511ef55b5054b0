/*
 * Wraps the DOS file calls so that each handle opened through TrackedOpen or ZORcreat has its
 * owner's tag in a table indexed by the handle's number. Both ask MayOpen first and pass the
 * result to Track, which enters the tag and lowers FreeHandles; TrackedClose undoes both. Deleting
 * is a rename into DELETED under a running number, and ZORcreat and RenameFile use it to clear
 * their way. MakeDeletedDir has to come before that, or UnlinkFile's rename fails and the file is
 * deleted outright.
 */
#include "server/core/files/file_layer.h"

#include <algorithm>
#include <array>

#include "base/format.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/failure.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/startup/options.h"
#include "server/userdb/notices.h"

namespace {

constexpr int kLowHandleBudget = 5;
constexpr int kRecycledFiles = 128;
constexpr uint32_t kDiskMargin = 1024 * 1024;
constexpr size_t kCopyBlockSize = 16 * 1024;

std::array<uint8_t, kTrackedHandles> handle_tags{};
int next_recycled = 0;
bool disk_warning_sent = false;

// The limit is shared by all sessions, not set for each: once they hold 200 handles together, a
// session slot is refused whichever slot it is, while kServerTag still passes.
bool MayOpen(uint8_t tag) {
  if (!Holds(tag != 0)) return false;
  const auto of_session = [](uint8_t held) { return held != 0 && held != kServerTag; };
  return tag == kServerTag || std::ranges::count_if(handle_tags, of_session) < kSessionHandles;
}

dos::Handle Track(dos::Handle handle, uint8_t tag) {
  if (handle == dos::kNoHandle) return 0;
  if (handle >= kTrackedHandles) {
    // The table ends at 249, so a handle beyond it could not be given an owner. It is closed here
    // and the caller gets 0, as for a failed open.
    dos::Close(handle);
    return 0;
  }
  handle_tags[handle] = tag;
  // The count falls before the test, so going from 5 to 4 is the first step that makes the cache
  // give up a file.
  if (--FreeHandles < kLowHandleBudget) CloseLruFile();
  return handle;
}

dos::Handle CreateTracked(std::string_view path, uint8_t tag) {
  const dos::Handle handle = dos::Create(path);
  if (handle >= kTrackedHandles) Log("!ZORcreat, fh=%d", handle);
  return Track(handle, tag);
}

bool CopyContents(dos::Handle to, dos::Handle from) {
  std::array<uint8_t, kCopyBlockSize> block;
  for (;;) {
    const int32_t count = dos::Read(from, block);
    // A count of 0 is the end of the file, a negative one an error. 40,000 bytes arrive as 16,384,
    // 16,384 and 7,232, then 0.
    if (count <= 0) return count == 0;
    if (!dos::WriteExactly(to, std::span(block).first(count))) return false;
  }
}

}  // namespace

dos::Handle TrackedOpen(std::string_view path, uint8_t access, uint8_t tag) {
  if (!MayOpen(tag)) return 0;
  const uint8_t mode = (access & dos::kAccessMask) | dos::kDenyNone;
  const dos::Handle handle = dos::Open(path, mode);
  if (handle == dos::kNoHandle) {
    // The log counts the kinds of access as 1, 2 and 4.
    Log("Open '%s' with %d, error=%d", std::string(path).c_str(),
        dos::kDenyNone | 1 << (mode & dos::kAccessMask), static_cast<int>(dos::LastError()));
  }
  return Track(handle, tag);
}

dos::Handle ZORcreat(std::string_view path, uint8_t tag) {
  if (!MayOpen(tag)) return 0;
  dos::Handle handle = CreateTracked(path, tag);
  if (!handle) {
    UnlinkFile(path);
    handle = CreateTracked(path, tag);
  }
  if (!handle) Log("CreateFile Failed: %s", std::string(path).c_str());
  Holds(handle != 0);
  return handle;
}

bool TrackedClose(dos::Handle handle) {
  // Closing 0 succeeds and does nothing, so a TrackedFile may be closed twice. Any other handle
  // without a tag is refused and left alone.
  if (!HandleTag(handle)) return handle == 0;
  handle_tags[handle] = 0;
  ++FreeHandles;
  return dos::Close(handle);
}

uint8_t HandleTag(int handle) {
  return handle > 0 && handle < kTrackedHandles ? handle_tags[handle] : 0;
}

void TrackedCloseAll(uint8_t tag) {
  // The cache must not go on believing in handles that are closed behind its back.
  while (tag == kServerTag && GetCacheFigures().kept_open > 0) CloseLruFile();
  for (int handle = 1; handle < kTrackedHandles; ++handle) {
    if (handle_tags[handle] == tag) TrackedClose(handle);
  }
}

void CloseEventFiles() {
  const auto close_all = [](uint8_t tag) {
    CtrlCloseAll(tag);
    TrackedCloseAll(tag);
  };
  // The server's tag comes last; its turn also makes the cache close the files it keeps open.
  for (uint8_t slot = 1; slot <= kMaxSessions; ++slot) close_all(slot);
  close_all(kServerTag);
}

bool UnlinkFile(std::string_view path) {
  if (!dos::IsFile(path)) return false;
  // The number is in hexadecimal: 10 gives 000a, and after 127, 007f, comes 0000 again. What an
  // earlier round left under that name has to go first, or it would block the rename.
  const std::string target = DeletedDir() + Format("\\%.4x", next_recycled);
  next_recycled = (next_recycled + 1) % kRecycledFiles;
  if (dos::IsFile(target)) dos::Delete(target);
  dos::SetAttributes(path, 0);
  // A file on another drive cannot be recycled, and must go all the same.
  return dos::Rename(path, target) || dos::Delete(path);
}

bool UnlinkIfPresent(std::string_view path) { return UnlinkFile(path) || !dos::IsFile(path); }

void UnlinkMatching(std::string_view pattern) {
  const std::string directory(pattern.substr(0, pattern.size() - BaseName(pattern).size()));
  for (const std::string& name : dos::FindFiles(pattern)) UnlinkFile(directory + name);
}

void MakeDeletedDir() { dos::MakeDir(DeletedDir()); }

void PurgeDeleted() {
  for (const std::string& name : dos::FindFiles(DeletedDir() + "\\*.*")) {
    // UnlinkFile would only move the file back into this same directory.
    dos::Delete(dos::JoinPath(DeletedDir(), name));
  }
}

bool RenameFile(std::string_view from, std::string_view to) {
  if (dos::Rename(from, to)) return true;
  if (Config.deb || Config.trx) {
    const bool renamed = dos::Rename(from, to);
    Log("!rename(%s,%s)=%d", std::string(from).c_str(), std::string(to).c_str(), renamed ? 0 : -1);
    if (renamed) return true;
  }
  // What is in the way goes only when there is something else to take its place.
  if (!dos::IsFile(from)) return false;
  // When both paths name one file, unlinking `to` would take away the source itself.
  if (dos::FullPath(from) == dos::FullPath(to)) return true;
  UnlinkFile(to);
  return dos::Rename(from, to);
}

bool RemoveDir(std::string_view path) {
  if (dos::RemoveDir(path)) return true;
  if (Config.deb) {
    const bool removed = dos::RemoveDir(path);
    Log("!rmdir(%s)=%d", std::string(path).c_str(), removed ? 0 : -1);
    if (removed) return true;
  }
  return dos::RemoveDir(path);
}

bool CopyFile(std::string_view to, std::string_view from) {
  const TrackedFile source(TrackedOpen(from, dos::kRead));
  if (!Holds(static_cast<bool>(source))) return false;
  TrackedFile target(ZORcreat(to));
  if (!target) return false;
  // A failed close also spoils the copy. The target is closed before the delete, and a second
  // Close finds 0 and does nothing.
  if (CopyContents(target.handle(), source.handle()) && target.Close()) return true;
  target.Close();
  dos::Delete(to);
  return false;
}

bool CommitFile(std::string_view path) {
  // Opened past the tracking, so neither the session limit nor FreeHandles is touched.
  const dos::File file(dos::Open(path, dos::kRead | dos::kDenyNone));
  return file && dos::Commit(file.handle());
}

int32_t FileSizeByPath(std::string_view path) {
  const TrackedFile file(TrackedOpen(path, dos::kRead));
  return file ? std::max(dos::Length(file.handle()), 0) : 0;
}

std::string WorkingFileName(uint8_t vdf_bit, std::string_view directory, std::string_view name) {
  const bool fast = !Config.vdi.empty() && (Config.vdf & vdf_bit);
  return dos::JoinPath(fast ? Config.vdi : directory, name);
}

bool CheckDiskSpace(uint32_t bytes) {
  const auto space = dos::GetDiskSpace(ServerDir[0]);
  if (!space) return false;
  FreeDiskSpace = space->free;
  // Added in 64 bits, because a request near 4 GB plus the margin would wrap in 32. A request for
  // 5,000,000 bytes needs 6,048,576 free.
  if (space->free >= int64_t{bytes} + kDiskMargin) {
    disk_warning_sent = false;
    return true;
  }
  // Only the first refusal in a row gets past this test. Any check that passes, even for a smaller
  // request, arms the notice again.
  if (!std::exchange(disk_warning_sent, true)) {
    const std::string notice = Format("Talvex server %s out of disk space", Config.svn.c_str());
    if (Config.usn & kUsnServerStatus) NotifyAllUsers(notice);
    NotifyAdmins(notice);
  }
  return false;
}

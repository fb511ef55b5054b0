// The server's way to the disk: handles that are tagged with their owner, deletion into the
// DELETED directory, the attachment library, and the guard against a full disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/pc/dos.h"
#include "server/core/server_limits.h"

// ---- Tracked handles: 1..249; 0 is none. Read, write and seek them with the dos:: calls.

inline constexpr int kTrackedHandles = 250;
// Workstations never get the last handles: without them no fax would move.
inline constexpr int kSessionHandles = 200;

// How many more handles may be opened; from key fil.
inline int16_t FreeHandles = 0;

// `access` is dos::kRead, kWrite or kReadWrite. `tag` is a session slot or kServerTag.
dos::Handle TrackedOpen(std::string_view path, uint8_t access, uint8_t tag = kServerTag);
// Creates or empties the file; one that is in the way is recycled.
dos::Handle ZORcreat(std::string_view path, uint8_t tag = kServerTag);
bool TrackedClose(dos::Handle handle);

// 0 for a handle that is not tracked. Safe for any number.
uint8_t HandleTag(int handle);
void TrackedCloseAll(uint8_t tag);
// Every control-file handle and every tracked handle.
void CloseEventFiles();

// A tracked handle that closes itself.
class TrackedFile {
 public:
  TrackedFile() = default;
  explicit TrackedFile(dos::Handle handle) : handle_(handle) {}
  TrackedFile(TrackedFile&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  TrackedFile& operator=(TrackedFile other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~TrackedFile() { Close(); }

  explicit operator bool() const { return handle_ != 0; }
  dos::Handle handle() const { return handle_; }
  bool Close() { return TrackedClose(std::exchange(handle_, 0)); }

 private:
  dos::Handle handle_ = 0;
};

// ---- Names

// The server's delete: the file goes into DELETED, which keeps the last 128.
bool UnlinkFile(std::string_view path);
// The same for a file that may not exist. True when it is not there afterwards.
bool UnlinkIfPresent(std::string_view path);
// Every file that matches a pattern with "*" and "?".
void UnlinkMatching(std::string_view pattern);
void MakeDeletedDir();
void PurgeDeleted();

// A file that is in the way goes into DELETED.
bool RenameFile(std::string_view from, std::string_view to);
bool RemoveDir(std::string_view path);
// A copy that fails is not left behind.
bool CopyFile(std::string_view to, std::string_view from);
// Returns when the file's data is on the disk itself.
bool CommitFile(std::string_view path);
// 0 when the file cannot be opened.
int32_t FileSizeByPath(std::string_view path);

// The path of a small working file: in the directory of key vdi when key vdf has `vdf_bit`, else
// in `directory`.
std::string WorkingFileName(uint8_t vdf_bit, std::string_view directory, std::string_view name);

// ---- The attachment library

// Looks a workstation's name up in the ";"-separated `directories`, as key lse says. No name
// leaves its directory, and only `rights` with kRightPrivateLibrary reach the server's own files.
std::optional<std::string> FindAttachFile(std::string_view name, std::string_view directories,
                                          uint16_t rights);
// Under key lib, then with kRightPrivateLibrary under key dlp. A leading "*" is skipped.
std::optional<std::string> FindLibraryFile(std::string_view name, uint16_t rights);
bool FindAndCopy(std::string_view to, std::string_view name, uint16_t rights);

// ---- Disk space

// Whether `bytes` and a margin of 1 MB are free. The first refusal sends a notice.
bool CheckDiskSpace(uint32_t bytes);
inline int32_t FreeDiskSpace = 0;  // of the server's drive, when last looked at

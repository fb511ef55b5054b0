// The seam that all file I/O passes. A test hooks it to make an operation fail, to fill the disk,
// or to stop the process dead just before an operation.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pc {

enum class FileOp {
  kOpen,
  kRead,
  kCreate,
  kWrite,
  kCommit,
  kRename,
  kDelete,
  kMakeDir,
  kRemoveDir
};
// kAccessDenied is a directory or file that may not be changed, as for a user without the right.
enum class Fault { kNone, kIoError, kDiskFull, kAccessDenied };

constexpr bool ChangesDisk(FileOp op) { return op != FileOp::kOpen && op != FileOp::kRead; }

// Asked before each attempt at an operation, the retries of a critical error included. `path` is a
// full DOS path (for a rename, the new name), or a host path for what lies outside the drives.
inline std::function<Fault(FileOp op, std::string_view path)> FileHook;

// When set, the free space that every drive reports.
inline std::optional<int64_t> FreeSpaceOverride;

// For the layers that reach host files without DOS.
inline Fault FaultAt(FileOp op, std::string_view path) {
  return FileHook ? FileHook(op, path) : Fault::kNone;
}

}  // namespace pc

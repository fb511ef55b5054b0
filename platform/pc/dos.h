// DOS files, directories and devices, over the host's files.
//
// Paths are DOS paths: they match without regard to case, and none leaves its drive. A call that
// fails returns -1, false or nothing, and LastError() says why. A host I/O error goes to the
// critical-error handler first; a full disk is a short write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace dos {

enum class Error : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccess = 12,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kSeekError = 25,
  kDiskFull = 39,
  kFileExists = 80,
  kCriticalFailure = 83,
};
Error LastError();

struct Version {
  uint8_t major, minor;
};
Version GetVersion();

// ---- Handles

using Handle = int;
inline constexpr Handle kNoHandle = -1;
inline constexpr int kHandleCount = 255;  // 0 to 4 are the standard devices
inline constexpr Handle kStdAux = 3;
inline constexpr Handle kStdPrn = 4;

// An open mode is one access and one sharing value. Only kDenyAll keeps others out, and only
// those who ask for kDenyAll too.
inline constexpr uint8_t kRead = 0x00;
inline constexpr uint8_t kWrite = 0x01;
inline constexpr uint8_t kReadWrite = 0x02;
inline constexpr uint8_t kAccessMask = 0x07;
inline constexpr uint8_t kDenyAll = 0x10;
inline constexpr uint8_t kDenyNone = 0x40;
inline constexpr uint8_t kSharingMask = 0x70;

Handle Open(std::string_view path, uint8_t mode);
Handle Create(std::string_view path);     // for reading and writing; empties an existing file
Handle CreateNew(std::string_view path);  // fails when the file exists
bool Close(Handle handle);

int32_t Read(Handle handle, Bytes buffer);
int32_t Write(Handle handle, ConstBytes data);  // no data cuts the file at the position

enum class Origin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };
int32_t Seek(Handle handle, int32_t offset, Origin origin = Origin::kStart);
int32_t Length(Handle handle);

// Returns when the file's data is on the disk itself. That outlasts a power cut and costs a disk
// access; a plain write already outlasts the process.
bool Commit(Handle handle);
// The same for the names in the directory that holds `path`.
bool CommitName(std::string_view path);

struct FileTime {
  uint16_t time, date;  // packed
};
std::optional<FileTime> GetFileTime(Handle handle);
bool SetFileTime(Handle handle, FileTime stamp);

// ---- Devices: PRN and LPT1 are the printer; NUL, CON, AUX, COM1-4, LPT2-3 lead nowhere

bool IsDeviceName(std::string_view path);
bool IsDevice(Handle handle);
// Until a device is raw, a write to it ends at the first Ctrl-Z.
bool SetRawMode(Handle handle);
bool OutputReady(Handle handle);

// ---- Names

inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kDirectory = 0x10;

bool Exists(std::string_view path);  // a file or a directory
bool IsFile(std::string_view path);
bool IsDirectory(std::string_view path);
std::optional<uint8_t> GetAttributes(std::string_view path);
bool SetAttributes(std::string_view path, uint8_t attributes);

bool Delete(std::string_view path);
bool Rename(std::string_view from, std::string_view to);  // fails when `to` exists
// Renames onto `to` in one step: whenever the program stops, `to` is the old file or the new.
bool Replace(std::string_view from, std::string_view to);
bool MakeDir(std::string_view path);
bool RemoveDir(std::string_view path);

// The names that match the "*" and "?" in the last part of `pattern`: in upper case, without their
// directory, in alphabetical order.
std::vector<std::string> FindFiles(std::string_view pattern);
std::vector<std::string> FindDirectories(std::string_view pattern);

// The one spelling of a path: drive and root first, upper case, no "." or "..".
// Nothing for a path that DOS would refuse.
std::optional<std::string> FullPath(std::string_view path);
std::string CurrentDir();  // "C:\TALVEX", or "C:\"
bool ChangeDir(std::string_view path);

// `directory`, a "\" unless it is empty or ends in one (or in a drive's colon), and `name`.
std::string JoinPath(std::string_view directory, std::string_view name);

// Where a path lies on the host, for platform layers whose library opens its own files. The
// directory must exist; the file need not.
std::optional<std::string> HostPath(std::string_view path);

// ---- Drives and programs

struct DiskSpace {
  int32_t free, total;         // bytes, saturated at 2^31 - 1
  uint32_t free_kb, total_kb;  // the same in K, which reach past 2 GB
};
std::optional<DiskSpace> GetDiskSpace(char drive_letter);
// The highest drive letter in use, and never one before E.
char LastDrive();

// Runs the program at the DOS path arguments[0] and waits for it. Returns its exit code.
std::optional<int> Execute(const std::vector<std::string>& arguments);
// Lets the host run a file. Execute() needs no such mark.
bool MarkExecutable(std::string_view path);
// Opens the running program's own file for reading, whether or not it lies on a drive.
Handle OpenOwnProgram();
// Nothing unless it does.
std::optional<std::string> OwnProgramPath();

// ---- Critical errors

struct CriticalError {
  static constexpr uint16_t kWriting = 0x0100;
  static constexpr uint16_t kAreaMask = 0x0600;  // DOS, FAT, root directory, data
  static constexpr int kAreaShift = 9;
  static constexpr uint16_t kNotDisk = 0x8000;

  static constexpr uint8_t kWriteProtected = 0;
  static constexpr uint8_t kNotReady = 2;
  static constexpr uint8_t kWriteFault = 10;
  static constexpr uint8_t kReadFault = 11;
  static constexpr uint8_t kGeneralFailure = 12;

  uint16_t flags_and_drive;  // the flags above; low byte: the drive, 0 = A
  uint16_t code;             // low byte: one of the codes above
  bool character_device;
  uint16_t extended_error;
  uint8_t locus;
};

// "Ignore" cannot make the host's call succeed: it fails, as with kFail.
enum class CriticalAction : uint8_t { kIgnore = 0, kRetry = 1, kFail = 3 };
using CriticalHandler = CriticalAction (*)(const CriticalError&);

// Returns the handler that was installed before. Without one, every critical error fails.
CriticalHandler SetCriticalHandler(CriticalHandler handler);

}  // namespace dos

/*
 * Implements DOS handles as slots that point to shared OpenFile records. OpenPath picks a slot,
 * sorts out device names and only then opens a host file; later calls reach the record through
 * FileOf, which also reports bad handles. The file position is kept in the record and passed to
 * pread and pwrite, so the host's own offset does not matter. Devices take a separate path: reads
 * give nothing, and writes go to the printer or nowhere.
 */
#include "platform/pc/handles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <memory>

#include "base/dos_time.h"
#include "platform/pc/drives.h"
#include "platform/pc/host.h"
#include "platform/pc/host_errors.h"

namespace dos {
namespace {

using pc::FileOp;

constexpr int kStandardHandles = 5;
constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr int64_t kLargestFile = std::numeric_limits<int32_t>::max();
constexpr uint8_t kCtrlZ = 0x1A;
constexpr int kPrinterPatienceMs = 10'000;

// Shared by a handle and its duplicates.
struct OpenFile {
  OpenFile(std::string path, uint8_t access, int fd, Device device = Device::kNone)
      : path(std::move(path)), access(access), fd(fd), device(device) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }

  const std::string path;
  const uint8_t access;
  // Stays -1 for a device, except that the printer gets one when it is first used.
  int fd;
  const Device device;
  bool raw = false;
  // Never negative, and at most kLargestFile, because Seek, Read and WriteFile all keep to that
  // limit.
  int32_t position = 0;
};

// Never destroyed: a file in static storage may close itself as late as it likes.
auto& handles = *new std::array<std::shared_ptr<OpenFile>, kHandleCount>;

// Read, Write and Seek return this as their failure result too, so kNoHandle has to stay negative.
Handle Refuse(Error error) {
  Fail(error);
  return kNoHandle;
}

// Finds the lowest free slot but does not reserve it; the caller fills it once the open has
// succeeded.
Handle FreeHandle() {
  const auto free = std::ranges::find(handles, nullptr);
  return free == handles.end() ? Refuse(Error::kTooManyOpenFiles) : free - handles.begin();
}

// The pointer is borrowed from the table and must not be used after the slot is closed.
OpenFile* FileOf(Handle handle) {
  if (handle >= 0 && handle < kHandleCount && handles[handle]) return handles[handle].get();
  Fail(Error::kInvalidHandle);
  return nullptr;
}

Handle OpenPath(std::string_view path, uint8_t mode, int create_flags) {
  const uint8_t access = mode & kAccessMask;
  if (access > kReadWrite) return Refuse(Error::kInvalidAccess);
  // Taken before the disk is touched, so that a full table cannot leave a new or emptied file
  // behind.
  const Handle handle = FreeHandle();
  if (handle == kNoHandle) return kNoHandle;
  // Must come before Locate, which refuses device names with kAccessDenied.
  if (const Device device = DeviceNamed(path); device != Device::kNone) {
    handles[handle] = std::make_shared<OpenFile>(std::string(path), access, -1, device);
    return handle;
  }

  // Creating needs the Place of a name that does not exist yet; opening treats such a name as an
  // error.
  const auto place = create_flags ? Locate(path) : LocateExisting(path);
  if (!place) return kNoHandle;
  if (place->exists() && (create_flags & O_EXCL)) return Refuse(Error::kFileExists);
  if ((place->exists() && !place->is_file()) || (place->read_only() && access != kRead)) {
    return Refuse(Error::kAccessDenied);
  }
  constexpr int kHostAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const int fd = Attempt(create_flags ? FileOp::kCreate : FileOp::kOpen, place->full, [&] {
    return open(place->host.c_str(), kHostAccess[access] | create_flags | O_CLOEXEC, kPrivateFile);
  });
  if (fd < 0) return kNoHandle;
  // Made before the lock is tried, so that a refusal closes fd through the destructor.
  auto file = std::make_shared<OpenFile>(place->full, access, fd);
  if ((mode & kSharingMask) == kDenyAll && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return Refuse(Error::kAccessDenied);
  }
  handles[handle] = std::move(file);
  return handle;
}

std::string PrinterPath() { return pc::Host().directory + "/LPT1"; }

bool PrinterIsOn(OpenFile& printer) {
  if (printer.fd < 0) {
    // Opened once and then kept. With O_NONBLOCK, opening a pipe that nobody reads fails instead
    // of waiting, so the printer counts as off.
    printer.fd =
        open(PrinterPath().c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kPrivateFile);
  }
  return printer.fd >= 0;
}

// Takes what was printed off the front of `data`.
bool SendToPrinter(OpenFile& printer, ConstBytes& data) {
  // `data` shrinks as bytes go out. If 60 of 100 are sent before a failure, a second call goes on
  // with the other 40 and prints nothing twice.
  if (!PrinterIsOn(printer) || InjectedErrno(FileOp::kWrite, PrinterPath())) return false;
  while (!data.empty()) {
    const ssize_t sent = write(printer.fd, data.data(), data.size());
    pollfd room{printer.fd, POLLOUT, 0};
    if (sent > 0) {
      // A full pipe gives EAGAIN; each wait for room may take up to 10 seconds.
      data = data.subspan(sent);
    } else if (errno != EAGAIN || poll(&room, 1, kPrinterPatienceMs) <= 0) {
      return false;
    }
  }
  return true;
}

int32_t WriteDevice(OpenFile& device, ConstBytes data) {
  // Unless the device is raw, output ends before the first Ctrl-Z: "AB", Ctrl-Z, "CD" sends and
  // reports 2 bytes.
  if (!device.raw) data = {data.begin(), std::ranges::find(data, kCtrlZ)};
  // Taken now, because SendToPrinter uses up `data`.
  const int32_t length = data.size();
  while (device.device == Device::kPrinter && !SendToPrinter(device, data)) {
    if (!RetryAfterDeviceError()) return -1;
  }
  return length;
}

int32_t WriteFile(OpenFile& file, ConstBytes data) {
  // At position 2,147,483,640 only 7 more bytes fit below the limit, so a longer write is cut to
  // 7.
  data = data.first(std::min<int64_t>(data.size(), kLargestFile - file.position));
  const ssize_t written = Attempt(FileOp::kWrite, file.path, [&] {
    return pwrite(file.fd, data.data(), data.size(), file.position);
  });
  // A full disk is reported as a count of 0 with the error recorded, not as -1; WriteExactly
  // notices it by the short count.
  if (written < 0) return LastError() == Error::kDiskFull ? 0 : -1;
  if (static_cast<size_t>(written) < data.size()) Fail(Error::kDiskFull);
  file.position += written;
  return written;
}

}  // namespace

void ResetHandles() {
  handles = {};
  for (int i = 0; i < kStandardHandles; ++i) {
    handles[i] = std::make_shared<OpenFile>("", kReadWrite, -1,
                                            i == kStdPrn ? Device::kPrinter : Device::kNowhere);
  }
}

Handle Open(std::string_view path, uint8_t mode) { return OpenPath(path, mode, 0); }

Handle Create(std::string_view path) { return OpenPath(path, kReadWrite, O_CREAT | O_TRUNC); }

// O_EXCL also reaches the host's open, so a file that appears after the check in OpenPath still
// makes it fail.
Handle CreateNew(std::string_view path) { return OpenPath(path, kReadWrite, O_CREAT | O_EXCL); }

Handle OpenOwnProgram() {
  const Handle handle = FreeHandle();
  if (handle == kNoHandle) return kNoHandle;
  // Goes around Locate, so it works even when the program lies on none of the drives.
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Refuse(errno == EMFILE ? Error::kTooManyOpenFiles : Error::kFileNotFound);
  handles[handle] = std::make_shared<OpenFile>("", kRead, fd);
  return handle;
}

bool Close(Handle handle) {
  if (!FileOf(handle)) return false;
  // Drops this slot's share; the host file is closed when the last duplicate lets go.
  handles[handle].reset();
  return true;
}

int32_t Read(Handle handle, Bytes buffer) {
  OpenFile* const file = FileOf(handle);
  if (!file) return -1;
  if (file->access == kWrite) return Refuse(Error::kAccessDenied);
  // A device always reads as being at its end.
  if (file->device != Device::kNone) return 0;
  const size_t wanted = std::min<int64_t>(buffer.size(), kLargestFile - file->position);
  const ssize_t count = Attempt(FileOp::kRead, file->path, [&] {
    return pread(file->fd, buffer.data(), wanted, file->position);
  });
  if (count > 0) file->position += count;
  return count;
}

int32_t Write(Handle handle, ConstBytes data) {
  OpenFile* const file = FileOf(handle);
  if (!file) return -1;
  if (file->access == kRead) return Refuse(Error::kAccessDenied);
  if (file->device != Device::kNone) return WriteDevice(*file, data);
  if (!data.empty()) return WriteFile(*file, data);
  // A write of no bytes sets the length to the position: at 100, a longer file is cut to 100 bytes
  // and a shorter one grows to 100.
  return Attempt(FileOp::kWrite, file->path, [&] { return ftruncate(file->fd, file->position); });
}

int32_t Length(Handle handle) {
  OpenFile* const file = FileOf(handle);
  if (!file) return -1;
  if (file->device != Device::kNone) return 0;
  return std::min<int64_t>(lseek(file->fd, 0, SEEK_END), kLargestFile);
}

int32_t Seek(Handle handle, int32_t offset, Origin origin) {
  OpenFile* const file = FileOf(handle);
  if (!file) return -1;
  if (origin > Origin::kEnd) return Refuse(Error::kInvalidFunction);
  // 64 bits, so that 2,000,000,000 added to itself reaches the range check instead of overflowing.
  int64_t position = offset;
  if (origin == Origin::kCurrent) position += file->position;
  // An offset of -10 in a file of 100 bytes gives 90. Positions past the end are allowed.
  if (origin == Origin::kEnd) position += Length(handle);
  if (position < 0 || position > kLargestFile) return Refuse(Error::kSeekError);
  return file->position = position;
}

bool Commit(Handle handle) {
  OpenFile* const file = FileOf(handle);
  return file && (file->device != Device::kNone ||
                  Attempt(FileOp::kCommit, file->path, [&] { return fdatasync(file->fd); }) == 0);
}

std::optional<FileTime> GetFileTime(Handle handle) {
  OpenFile* const file = FileOf(handle);
  struct stat status;
  if (!file || fstat(file->fd, &status) != 0) return std::nullopt;
  std::tm local{};
  localtime_r(&status.st_mtime, &local);
  // DOS stamps hold local time without a zone, so the offset is added first: 3600 seconds for a
  // zone one hour ahead of UTC.
  const uint32_t seconds = status.st_mtime + local.tm_gmtoff;
  return FileTime{PackTime(TimeOf(seconds)), PackDate(DateOf(seconds))};
}

bool SetFileTime(Handle handle, FileTime stamp) {
  OpenFile* const file = FileOf(handle);
  if (!file) return false;
  const std::time_t seconds = SecondsSince1970(UnpackDate(stamp.date), UnpackTime(stamp.time));
  // `seconds` is local time counted as if it were UTC. gmtime_r gets the clock fields back
  // unchanged, and mktime then reads them as local time.
  std::tm local{};
  gmtime_r(&seconds, &local);
  // Lets mktime decide whether summer time applied on that date.
  local.tm_isdst = -1;
  const timespec times[] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
  return futimens(file->fd, times) == 0 || Fail(Error::kAccessDenied);
}

bool IsDevice(Handle handle) {
  const OpenFile* const file = FileOf(handle);
  return file && file->device != Device::kNone;
}

bool SetRawMode(Handle handle) {
  if (!IsDevice(handle)) return Fail(Error::kInvalidFunction);
  return FileOf(handle)->raw = true;
}

bool OutputReady(Handle handle) {
  OpenFile* const file = FileOf(handle);
  // Asking about the printer may open it; any other valid handle is ready at once.
  return file && (file->device != Device::kPrinter || PrinterIsOn(*file));
}

}  // namespace dos

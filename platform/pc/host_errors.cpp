/*
 * Sorts a failed host call by its errno: a plain DOS error is recorded at once, while anything
 * else is put to the critical handler, which may ask for another attempt. RetryAfter() makes that
 * choice for the loop in Attempt(), where true means call again and false means that LastError()
 * now holds the reason. InjectedErrno() sends a test's faults down the same path as real failures.
 * The last error and the handler are shared by the whole process, and a success does not clear the
 * error.
 */
#include "platform/pc/host_errors.h"

#include <optional>
#include <utility>

namespace dos {
namespace {

constexpr uint16_t kDataArea = 3 << CriticalError::kAreaShift;
constexpr uint16_t kFirstCriticalExtendedError = 19;
constexpr uint8_t kLocusDisk = 2;
constexpr uint8_t kLocusDevice = 4;

Error last_error = Error::kNone;
CriticalHandler critical_handler = nullptr;

std::optional<Error> OrdinaryError(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return Error::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return Error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return Error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case EINVAL:
      return Error::kAccessDenied;
    case EEXIST:
      return Error::kFileExists;
    case EXDEV:
      return Error::kNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Error::kDiskFull;
    default:
      return std::nullopt;
  }
}

// Sees only what OrdinaryError() does not know. Only EIO depends on the direction.
uint8_t CriticalCode(int host_errno, bool writing) {
  if (host_errno == EROFS) return CriticalError::kWriteProtected;
  if (host_errno == ENOMEDIUM || host_errno == ENXIO) return CriticalError::kNotReady;
  if (host_errno != EIO) return CriticalError::kGeneralFailure;
  return writing ? CriticalError::kWriteFault : CriticalError::kReadFault;
}

// With no handler, or with any answer but kRetry, the call ends as kCriticalFailure. The handler
// sees the finer number, 19 + code: code 2 gives 21.
bool AskHandler(uint16_t flags_and_drive, uint8_t code) {
  const bool device = flags_and_drive & CriticalError::kNotDisk;
  const CriticalError error{flags_and_drive, code, device,
                            static_cast<uint16_t>(kFirstCriticalExtendedError + code),
                            device ? kLocusDevice : kLocusDisk};
  if (critical_handler && critical_handler(error) == CriticalAction::kRetry) return true;
  return Fail(Error::kCriticalFailure);
}

}  // namespace

Error LastError() { return last_error; }

bool Fail(Error error) {
  last_error = error;
  return false;
}

// Hands back the handler that was set before, so that the caller can restore it.
CriticalHandler SetCriticalHandler(CriticalHandler handler) {
  return std::exchange(critical_handler, handler);
}

int InjectedErrno(pc::FileOp op, std::string_view path) {
  const pc::Fault fault = pc::FaultAt(op, path);
  if (fault == pc::Fault::kIoError) return EIO;
  if (fault == pc::Fault::kAccessDenied && pc::ChangesDisk(op)) return EACCES;
  // A full disk fails only the operations that need room; for the others the result is 0 and the
  // real call is made.
  const bool needs_space =
      op == pc::FileOp::kCreate || op == pc::FileOp::kWrite || op == pc::FileOp::kMakeDir;
  return fault == pc::Fault::kDiskFull && needs_space ? ENOSPC : 0;
}

bool RetryAfter(int host_errno, pc::FileOp op, std::string_view path) {
  // A call broken off by a signal is repeated without asking the handler.
  if (host_errno == EINTR) return true;
  if (const auto error = OrdinaryError(host_errno)) return Fail(*error);
  const bool writing = pc::ChangesDisk(op);
  // The path must begin with an upper-case drive letter: 'C' - 'A' is drive 2. An empty path
  // counts as drive 0.
  const uint8_t drive = path.empty() ? 0 : path[0] - 'A';
  return AskHandler(kDataArea | (writing ? CriticalError::kWriting : 0) | drive,
                    CriticalCode(host_errno, writing));
}

bool RetryAfterDeviceError() {
  return AskHandler(CriticalError::kNotDisk | CriticalError::kWriting, CriticalError::kNotReady);
}

}  // namespace dos

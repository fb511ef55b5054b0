/*
 * Maps each rowid to the byte at that offset in the lock file and locks it with fcntl. The locks
 * belong to the open file and not to the process, so two RecordLocks on one file keep each other
 * out even within a process.
 */
#include "platform/tables/record_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>

namespace tables {
namespace {

// Returns the lock's type as the host has left it, or -1.
int Control(int fd, int command, short type, int64_t rowid) {
  // The OFD commands demand a zero l_pid, which the braces give.
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = rowid & std::numeric_limits<off_t>::max();
  range.l_len = 1;
  return fcntl(fd, command, &range) == 0 ? range.l_type : -1;
}

}  // namespace

bool RecordLocks::Open(const std::string& host_path) {
  Close();
  fd_ = open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd_ >= 0;
}

void RecordLocks::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool RecordLocks::Lock(int64_t rowid) {
  return fd_ < 0 || Control(fd_, F_OFD_SETLK, F_WRLCK, rowid) != -1;
}

bool RecordLocks::Unlock(int64_t rowid) {
  return fd_ < 0 || Control(fd_, F_OFD_SETLK, F_UNLCK, rowid) != -1;
}

// A query that fails counts as not held.
bool RecordLocks::HeldByAnother(int64_t rowid) const {
  return fd_ >= 0 && Control(fd_, F_OFD_GETLK, F_WRLCK, rowid) == F_WRLCK;
}

}  // namespace tables

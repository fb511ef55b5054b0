// Inside the engine: record locks. Each is a lock on one byte of a file beside the table, so it
// holds between processes and goes with its holder. The table's own file cannot serve: closing a
// second descriptor of it would drop SQLite's locks.
#pragma once

#include <cstdint>
#include <string>

namespace tables {

class RecordLocks {
 public:
  RecordLocks() = default;
  RecordLocks(const RecordLocks&) = delete;
  RecordLocks& operator=(const RecordLocks&) = delete;
  ~RecordLocks() { Close(); }

  // Until it is open there is nobody to keep out, and every lock is granted.
  bool Open(const std::string& host_path);
  void Close();

  bool Lock(int64_t rowid);
  bool Unlock(int64_t rowid);
  bool HeldByAnother(int64_t rowid) const;

 private:
  int fd_ = -1;
};

}  // namespace tables

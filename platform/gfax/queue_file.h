// The queue file that the driver and the server share: its lock, and its lists of records.
//
// A record's own list number says where it belongs, and the links only give the order. So each
// change takes effect with a single write, and whatever a stop leaves of the links and the header
// is put right by the next change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfax/records.h"
#include "platform/pc/file.h"

namespace gfax {

enum QueueResult : uint16_t {
  kQueueOk = 0,
  kQueueBusy = 1001,
  kQueueNotCreated = 1002,
  kNoExtension = 1003,
  kBadHeader = 1006,
  kQueueNotOpened = 1007,
  kInUse = 1011,
  kRecordMoved = 1012,
  kNothingRead = 1014,
  kQueueNotWritten = 1015,
  kBadDirection = 1016,
  kNoHandles = 1017,
  kBadList = 1031,
  kNoMatch = 1054,
};

struct QueueHeader {
  char format;
  char revision;
  sle16 keep_size;  // negative: the file never shrinks
  sle16 list_count;
  sle16 record_size;
  sle16 counts[kListCount];
  sle32 heads[kListCount];
  sle32 tails[kListCount];
};
static_assert(sizeof(QueueHeader) == 78);

// A record with its defaults, created now.
QueueRecord NewRecord();
// Never 0, and not one that an earlier run gave out but by a very long chance.
uint32_t NewTicket();

// Frees the lock, whoever holds it, and makes it when there is none.
void ClearLock(std::string_view queue_path);

// A queue file that cannot be read as one is renamed to "$DM" beside it, where it is kept for
// whoever wants to look, so that the next open makes a new one. Returns whether it was.
bool SetAsideIfDamaged(std::string_view queue_path);

// The file is open and locked for as long as this lives; a missing one is created. Once result()
// is an error, the lists read as empty and every change fails with that error.
class QueueFile {
 public:
  explicit QueueFile(std::string_view path);
  QueueFile(const QueueFile&) = delete;
  QueueFile& operator=(const QueueFile&) = delete;
  ~QueueFile();

  QueueResult result() const { return result_; }

  // From head to tail.
  std::vector<QueueRecord> Records(List list) const;
  // Whether a record that was read earlier is still in its place.
  bool Holds(const QueueRecord& record) const { return SlotOf(record).has_value(); }

  QueueResult Append(List list, const QueueRecord& record);
  // Into a list that is kept with the newest record at its head.
  QueueResult InsertInOrder(List list, QueueRecord record);

  // These take a record that was read earlier, and fail with kRecordMoved when it has gone.
  QueueResult Rewrite(const QueueRecord& record);
  QueueResult MoveToTail(const QueueRecord& record, List list);
  QueueResult Remove(const QueueRecord& record);  // refused while it is in use

  // Puts the links right, and cuts the file to its header when it holds only free records.
  QueueResult Tidy();
  // Returns when the changes are on the disk itself.
  bool Commit();

 private:
  using Slot = size_t;

  QueueResult Open(const std::string& path);
  QueueResult ReadRecords();
  void GatherList(int list, std::vector<bool>& gathered);
  std::optional<Slot> SlotOf(const QueueRecord& record) const;

  QueueResult Insert(List list, size_t place, QueueRecord record);
  QueueResult Place(Slot slot, QueueRecord record, List list, size_t place);
  QueueRecord Linked(QueueRecord record, int list, size_t place) const;
  bool Write(Slot slot, const QueueRecord& record);
  bool WriteLinks();

  std::string locked_path_;  // empty unless this holds the lock by its name
  dos::File file_;
  QueueResult result_;
  QueueHeader header_{};
  std::vector<QueueRecord> slots_;  // as they are on the disk
  std::array<std::vector<Slot>, kListCount> lists_;
};

}  // namespace gfax

/*
 * Keeps fax records in a file of equal slots behind a header, and shares it with other processes
 * under a lock. Constructing a QueueFile takes the lock, opens the file, reads all slots into
 * slots_ and works out lists_ from them; destroying it closes the file and gives the lock back.
 * Additions, moves and removals end in Place, which writes the record that matters and then has
 * WriteLinks bring neighbours and header into line. A failed write of a record there stays in
 * result_ and stops later changes.
 */
#include "platform/gfax/queue_file.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>

#include "platform/pc/clock.h"

namespace gfax {
namespace {

// The lock is a file beside the queue file, and is taken by renaming it.
constexpr std::string_view kLockFree = "$ON";
constexpr std::string_view kLockTaken = "$OF";
constexpr std::string_view kSharedMode = "$MP";  // then DOS file sharing is the lock
constexpr std::string_view kSetAside = "$DM";    // a damaged queue file

// Nobody who is alive holds the lock for this long.
constexpr pc::Duration kLongestHold = std::chrono::seconds(30);

// The header counts each list in 16 signed bits. A full file ends at 78 + 32767 * 516 = 16907850,
// so positions fit their 32 bits too.
constexpr size_t kMaxSlots = std::numeric_limits<int16_t>::max();
constexpr uint16_t kScheduleMasks[] = {0x5A3C, 0xC3A5};

// When this process first found a lock taken. Getting a lock, or clearing one, empties it.
std::optional<pc::Instant> busy_since;
std::string lock_not_given_back;  // the queue whose lock this process could not free

// A dot in a directory's name does not count: in "Q.D/FAX" the last of the three characters is the
// slash. LockName cuts at the last dot, so it needs a path that passes this test.
bool HasExtension(std::string_view path) {
  const size_t last = path.find_last_of(".\\/");
  return last != path.npos && path[last] == '.';
}

std::string LockName(std::string_view path, std::string_view extension) {
  return std::string(path.substr(0, path.rfind('.') + 1)).append(extension);
}

bool TakeLock(const std::string& path) {
  // Once one process has renamed the file, the free name is gone and the others fail. The second
  // test is for a lock that this process still holds because giving it back failed: the rename
  // cannot work then, but the lock is its own.
  if (dos::Rename(LockName(path, kLockFree), LockName(path, kLockTaken)) ||
      path == lock_not_given_back) {
    busy_since.reset();
    lock_not_given_back.clear();
    return true;
  }
  if (!busy_since) busy_since = pc::Now();
  // Clearing the lock does not take it, so this try still fails and the caller has to come again.
  // Without a queue file there is nothing to wait for: the first try makes the lock file and
  // reports busy, and the next can take it. Otherwise the wait counts from the first failure seen
  // here, so a try 31 seconds later clears the lock.
  if (!dos::Exists(path) || pc::Now() - *busy_since > kLongestHold) ClearLock(path);
  return false;
}

void GiveLockBack(const std::string& path) {
  const bool freed = dos::Rename(LockName(path, kLockTaken), LockName(path, kLockFree));
  if (!freed) lock_not_given_back = path;
}

QueueHeader EmptyHeader() {
  QueueHeader header{};
  header.format = '5';
  header.revision = '1';
  header.list_count = kListCount;
  header.record_size = sizeof(QueueRecord);
  return header;
}

// Slot 0 is at 78 and slot 2 at 78 + 2 * 516 = 1110. No record is ever at 0, so a link of 0 can
// mean that there is none.
int32_t PositionOf(size_t slot) { return sizeof(QueueHeader) + slot * sizeof(QueueRecord); }

// Links come from the disk and may hold anything, so only the exact start of an existing slot is
// accepted: 1110 gives slot 2, while 1111 also divides to 2 but is refused, as PositionOf(2)
// differs.
std::optional<size_t> SlotAt(int32_t position, size_t slot_count) {
  if (position < PositionOf(0)) return std::nullopt;
  const size_t slot = (position - PositionOf(0)) / sizeof(QueueRecord);
  if (slot >= slot_count || PositionOf(slot) != position) return std::nullopt;
  return slot;
}

// A record whose allocation was never finished is free.
int ListOf(const QueueRecord& record) {
  // kBeingAllocated equals kListCount, so it fails this test like any other number outside 0 to 6.
  // The result can therefore always index lists_.
  return record.list >= 0 && record.list < kListCount ? record.list.get() : int{kFreeList};
}

bool SameBytes(const Record auto& a, const Record auto& b) {
  return std::ranges::equal(BytesOf(a), BytesOf(b));
}

}  // namespace

QueueRecord NewRecord() {
  QueueRecord record{};
  record.created = std::chrono::duration_cast<std::chrono::seconds>(pc::LocalTime()).count();
  record.copies = 1;
  record.first_page = 1;
  record.attempts = 3;
  record.attempt_interval = 30;
  record.rate = kFastestRate;
  record.page_heading = 1;
  record.carrier_wait = 30;
  return record;
}

uint32_t NewTicket() {
  std::random_device source;
  return std::uniform_int_distribution<uint32_t>(1)(source);
}

void ClearLock(std::string_view queue_path) {
  busy_since.reset();
  lock_not_given_back.clear();
  const std::string free = LockName(queue_path, kLockFree);
  const std::string taken = LockName(queue_path, kLockTaken);
  // A taken lock becomes the free one. A free one by itself is left as it is, and one is created
  // only when neither file is there.
  if (dos::Exists(taken)) {
    dos::Replace(taken, free);
  } else if (!dos::Exists(free)) {
    dos::File(dos::Create(free)).Close();
  }
}

bool SetAsideIfDamaged(std::string_view queue_path) {
  // The temporary is gone at the end of this statement, so the file is closed and the lock given
  // back before the rename below. Other errors, such as a busy queue, say nothing about the
  // contents and leave the file alone.
  const QueueResult result = QueueFile(queue_path).result();
  if (result != kBadHeader && result != kNothingRead) return false;
  const std::string path(queue_path);
  return dos::Replace(path, LockName(path, kSetAside));
}

QueueFile::QueueFile(std::string_view path) {
  result_ = Open(std::string(path));
  if (result_ == kQueueOk) result_ = ReadRecords();
}

QueueFile::~QueueFile() {
  // Closed first, so that whoever takes the lock next does not find the file still open here. The
  // path is empty when the lock was never taken, so a failed open cannot free another's lock.
  file_.Close();
  if (!locked_path_.empty()) GiveLockBack(locked_path_);
}

QueueResult QueueFile::Open(const std::string& path) {
  if (!HasExtension(path)) return kNoExtension;
  const bool shared_mode = dos::Exists(LockName(path, kSharedMode));
  if (!shared_mode) {
    if (!TakeLock(path)) return kQueueBusy;
    // Noted before anything else can fail, so that the destructor gives the lock back after an
    // error below too.
    locked_path_ = path;
  }
  // An empty file is enough: ReadRecords writes the header into one that is too short to have it.
  if (!dos::Exists(path) && !dos::File(dos::CreateNew(path))) return kQueueNotCreated;

  const uint8_t sharing = shared_mode ? dos::kDenyAll : dos::kDenyNone;
  file_ = dos::File(dos::Open(path, dos::kReadWrite | sharing));
  if (file_) return kQueueOk;
  if (dos::LastError() == dos::Error::kTooManyOpenFiles) return kNoHandles;
  // In shared mode another holder's kDenyAll shows up as a denied access, hence busy and not a
  // lasting error.
  return dos::LastError() == dos::Error::kAccessDenied ? kQueueBusy : kQueueNotOpened;
}

QueueResult QueueFile::ReadRecords() {
  const int32_t length = dos::Length(file_.handle());
  if (length < 0) return kNothingRead;
  if (length < PositionOf(0)) {  // new, or its making was interrupted
    header_ = EmptyHeader();
    return dos::WriteAt(file_.handle(), 0, BytesOf(header_)) ? kQueueOk : kQueueNotCreated;
  }

  if (!dos::ReadAt(file_.handle(), 0, BytesOf(header_))) return kNothingRead;
  // The division drops a partial record at the end, as a broken write leaves it: a length of 694
  // gives (694 - 78) / 516 = 1 slot. The next record to extend the file overwrites the rest.
  const size_t count = (length - PositionOf(0)) / sizeof(QueueRecord);
  if (header_.record_size != sizeof(QueueRecord) || count > kMaxSlots ||
      (header_.format != '5' && header_.format != '4')) {
    return kBadHeader;
  }
  slots_.resize(count);
  const Bytes all(reinterpret_cast<uint8_t*>(slots_.data()), count * sizeof(QueueRecord));
  if (count > 0 && !dos::ReadAt(file_.handle(), PositionOf(0), all)) return kNothingRead;

  // Shared by all lists.
  std::vector<bool> gathered(count);
  for (int list = 0; list < kListCount; ++list) GatherList(list, gathered);
  return kQueueOk;
}

// Follows the links as far as they hold; the list's other records come after those, oldest first.
void QueueFile::GatherList(int list, std::vector<bool>& gathered) {
  const auto belongs = [&](Slot slot) { return !gathered[slot] && ListOf(slots_[slot]) == list; };
  std::vector<Slot>& members = lists_[list];

  std::optional<Slot> linked = SlotAt(header_.heads[list], slots_.size());
  // The walk stops at a link to no slot, to another list's record or to one already gathered, so
  // links that form a loop cannot hold it.
  while (linked && belongs(*linked)) {
    gathered[*linked] = true;
    members.push_back(*linked);
    linked = SlotAt(slots_[*linked].next, slots_.size());
  }

  const size_t linked_count = members.size();
  for (Slot slot = 0; slot < slots_.size(); ++slot) {
    if (belongs(slot)) members.push_back(slot);
  }
  // Only the records that no link reached are sorted; the linked ones keep their order. Equal
  // times stay in slot order.
  std::stable_sort(members.begin() + linked_count, members.end(),
                   [&](Slot a, Slot b) { return slots_[a].created < slots_[b].created; });
}

std::vector<QueueRecord> QueueFile::Records(List list) const {
  std::vector<QueueRecord> records;
  if (result_ != kQueueOk) return records;
  // The links are computed afresh, so the copies agree with this order even where those on the
  // disk are out of date.
  for (Slot slot : lists_[list]) records.push_back(Linked(slots_[slot], list, records.size()));
  return records;
}

std::optional<QueueFile::Slot> QueueFile::SlotOf(const QueueRecord& record) const {
  const std::optional<Slot> slot = SlotAt(record.position, slots_.size());
  if (result_ != kQueueOk || !slot) return std::nullopt;
  const QueueRecord& stored = slots_[*slot];
  // A slot is used again after a removal, so the position alone proves nothing. Other fields may
  // have changed since the record was read without making it a different one.
  const bool same = ListOf(stored) == record.list && stored.created == record.created &&
                    stored.order == record.order && stored.ticket == record.ticket;
  return same ? slot : std::nullopt;
}

QueueResult QueueFile::Append(List list, const QueueRecord& record) {
  return Insert(list, lists_[list].size(), record);
}

QueueResult QueueFile::InsertInOrder(List list, QueueRecord record) {
  for (int i = 0; i < 2; ++i) {
    record.schedule_check[i] =
        list == kScheduledList ? record.schedule_key[i] ^ kScheduleMasks[i] : 0;
  }
  // Later seconds come first, but within one second the lower order does. With (200,0), (100,0),
  // (100,2) in the list, a record (100,1) goes to place 2, ahead of (100,2).
  const auto first_not_ahead = std::ranges::find_if(lists_[list], [&](Slot slot) {
    const QueueRecord& other = slots_[slot];
    return other.created == record.created ? other.order >= record.order
                                           : other.created < record.created;
  });
  return Insert(list, first_not_ahead - lists_[list].begin(), record);
}

QueueResult QueueFile::Insert(List list, size_t place, QueueRecord record) {
  if (result_ != kQueueOk) return result_;
  // Free slots are used from the head of their list, and the file grows only when there are none.
  const Slot slot = lists_[kFreeList].empty() ? slots_.size() : lists_[kFreeList].front();
  if (slot == kMaxSlots) return kQueueNotWritten;
  if (slot == slots_.size()) slots_.emplace_back();

  // It joins its list only once it is whole, so a write that breaks off adds nothing.
  record.previous = record.next = 0;
  record.position = PositionOf(slot);
  record.list = kBeingAllocated;
  if (!Write(slot, record)) return result_ = kQueueNotWritten;
  return Place(slot, record, list, place);
}

QueueResult QueueFile::Rewrite(const QueueRecord& record) {
  const std::optional<Slot> slot = SlotOf(record);
  if (!slot) return result_ == kQueueOk ? kRecordMoved : result_;
  const std::vector<Slot>& members = lists_[record.list];
  // The place is looked up before Place takes the slot out, so the record goes back exactly where
  // it was.
  return Place(*slot, record, List{record.list.get()},
               std::ranges::find(members, *slot) - members.begin());
}

QueueResult QueueFile::MoveToTail(const QueueRecord& record, List list) {
  const std::optional<Slot> slot = SlotOf(record);
  if (!slot) return result_ == kQueueOk ? kRecordMoved : result_;
  return Place(*slot, record, list, lists_[list].size());
}

QueueResult QueueFile::Remove(const QueueRecord& record) {
  const std::optional<Slot> slot = SlotOf(record);
  if (!slot) return result_ == kQueueOk ? kRecordMoved : result_;
  // The stored flags decide, not those of the caller's copy, which may be older.
  if (slots_[*slot].flags & kRecordInUse) return kInUse;
  return Place(*slot, slots_[*slot], kFreeList, 0);
}

QueueResult QueueFile::Place(Slot slot, QueueRecord record, List list, size_t place) {
  // ListOf counts a record still being allocated as free, so this also takes a reused slot off the
  // free list for Insert.
  std::erase(lists_[ListOf(slots_[slot])], slot);
  // A move to the tail of its own list counted the record itself: with 3 members it asks for place
  // 3, but only 2 are left, so it goes to 2.
  place = std::min(place, lists_[list].size());
  lists_[list].insert(lists_[list].begin() + place, slot);
  // Linked reads the neighbours from lists_, which must have been changed by now.
  if (!Write(slot, Linked(record, list, place))) return result_ = kQueueNotWritten;
  WriteLinks();  // the change has been made, whatever becomes of these
  return kQueueOk;
}

QueueRecord QueueFile::Linked(QueueRecord record, int list, size_t place) const {
  const std::vector<Slot>& members = lists_[list];
  record.list = list;
  record.position = PositionOf(members[place]);
  record.previous = place > 0 ? PositionOf(members[place - 1]) : 0;
  record.next = place + 1 < members.size() ? PositionOf(members[place + 1]) : 0;
  return record;
}

bool QueueFile::Write(Slot slot, const QueueRecord& record) {
  if (!dos::WriteAt(file_.handle(), PositionOf(slot), BytesOf(record))) return false;
  // Copied only after the write has succeeded, because WriteLinks compares with slots_ to see what
  // the disk still lacks.
  slots_[slot] = record;
  return true;
}

// Writes every record whose links are not those of its place, and then the header.
bool QueueFile::WriteLinks() {
  // Starting from the old header keeps its format, revision and keep_size.
  QueueHeader header = header_;
  for (int list = 0; list < kListCount; ++list) {
    const std::vector<Slot>& members = lists_[list];
    for (size_t place = 0; place < members.size(); ++place) {
      const Slot slot = members[place];
      const QueueRecord linked = Linked(slots_[slot], list, place);
      if (!SameBytes(linked, slots_[slot]) && !Write(slot, linked)) return false;
    }
    header.counts[list] = members.size();
    header.heads[list] = members.empty() ? 0 : PositionOf(members.front());
    header.tails[list] = members.empty() ? 0 : PositionOf(members.back());
  }
  if (SameBytes(header, header_)) return true;
  if (!dos::WriteAt(file_.handle(), 0, BytesOf(header))) return false;
  header_ = header;
  return true;
}

QueueResult QueueFile::Tidy() {
  if (result_ != kQueueOk) return result_;
  if (header_.keep_size >= 0 && !slots_.empty() && lists_[kFreeList].size() == slots_.size()) {
    // In DOS, a write of no bytes cuts the file at the current position, here just behind the
    // header. WriteLinks then sets the free list's count and ends to 0.
    if (dos::Seek(file_.handle(), PositionOf(0)) < 0 || dos::Write(file_.handle(), {}) < 0) {
      return kQueueNotWritten;
    }
    slots_.clear();
    lists_[kFreeList].clear();
  }
  return WriteLinks() ? kQueueOk : kQueueNotWritten;
}

bool QueueFile::Commit() { return result_ == kQueueOk && dos::Commit(file_.handle()); }

}  // namespace gfax

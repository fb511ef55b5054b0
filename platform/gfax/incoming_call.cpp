/*
 * Copies a call from the line into the store directory in bounded steps, then enters its record in
 * the queue. Answer() inspects the call, each Step() stores part of a file, and the last step
 * writes the record to kAnsweredList before it takes the call off the line. SettleAnsweredCalls()
 * later moves such records to kReceivedList, and RecoverStoredCalls() rebuilds that list from the
 * record files in the store. File names derive from the ticket, which ties pages, record file and
 * queue record together.
 */
#include "platform/gfax/incoming_call.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/format.h"
#include "platform/gfax/queue_file.h"
#include "platform/pc/file.h"
#include "platform/pc/host.h"

namespace gfax {
namespace {

// More than these wait on the line, where they cost nothing.
constexpr size_t kMostWaitingCalls = 256;

// A call's files are "sssssppp.ext": five digits of its ticket, and the page.
constexpr size_t kStemLength = 5;
constexpr size_t kNameLength = 12;

// A record must have room for the paths, and a list of files has none for a blank.
std::string StoreDir() {
  const std::string directory = dos::JoinPath(dos::FullPath(DriverDir()).value_or(""), "RECV");
  // Room is counted for the separator and the longest stored name, with at least one byte of the
  // field to spare.
  const bool usable = directory.size() + 1 + kNameLength < sizeof QueueRecord{}.received.path &&
                      directory.find_first_of(" ()") == directory.npos;
  return usable ? directory : "\\GFAXRECV";
}

// Ticket 0x12345678 gives "12345", so page 2 of a fax is "12345002.TIF". Tickets that differ only
// in their last three digits share a stem.
std::string Stem(uint32_t ticket) { return Format("%08X", ticket).substr(0, kStemLength); }

std::string StoredName(const QueueRecord& record, int n, const char* extension) {
  return dos::JoinPath(StoreDir(), Stem(record.ticket) + Format("%03d.%s", n, extension));
}

std::string StoredFile(const QueueRecord& record, int n) {
  return StoredName(record, n, record.file_transfer ? "BIN" : "TIF");
}

// A call that has been taken off the line has a copy of its record beside its pages, until the
// server has taken the call in. So a queue file that is lost or damaged loses no call: its record
// is entered again.
constexpr char kRecordExtension[] = "REC";
std::string RecordFile(const QueueRecord& record) {
  return StoredName(record, 0, kRecordExtension);
}

bool WriteRecordFile(const QueueRecord& record) {
  return dos::WriteWholeFile(RecordFile(record), BytesOf(record));
}

std::optional<QueueRecord> ReadRecordFile(std::string_view name) {
  const std::optional<std::string> stored = dos::ReadWholeFile(dos::JoinPath(StoreDir(), name));
  if (!stored || stored->size() != sizeof(QueueRecord)) return std::nullopt;
  const QueueRecord record = Load<QueueRecord>(AsBytes(*stored));
  const bool own = record.type == kReceivedRecord && name.starts_with(Stem(record.ticket));
  return own ? std::optional(record) : std::nullopt;
}

bool IsRecordFile(std::string_view name) {
  return name.size() == kNameLength &&
         name.substr(kStemLength) == std::string("000.") + kRecordExtension;
}

std::vector<std::string> StoredFiles(std::string_view stem) {
  return dos::FindFiles(dos::JoinPath(StoreDir(), std::string(stem) + "*.*"));
}

void DeleteStoredFile(std::string_view name) { dos::Delete(dos::JoinPath(StoreDir(), name)); }

// Built from the record alone, so that a later run finds the same call again. ReceivedRecord()
// puts the board's number in `document` for this.
std::string TakenName(const QueueRecord& record) {
  std::string number = record.document.str();
  std::erase_if(number, [](char c) { return !IsDigit(c); });
  return line::TakenName(number, record.ticket);
}

QueueRecord ReceivedRecord(const line::Contents& contents, int board) {
  QueueRecord record = NewRecord();
  // The stem must be unused, not just the ticket: the destructor deletes by stem and would take
  // another call's files along.
  do {
    record.ticket = NewTicket();
  } while (!StoredFiles(Stem(record.ticket)).empty());

  const line::CallInfo& info = contents.info;
  record.type = kReceivedRecord;
  record.channel = board;
  record.document = pc::Host().numbers[board - 1];  // where on the line the call is
  record.tag = info.csid;
  record.remote_csid = info.csid;
  if (!info.addressee.empty()) {
    record.has_remote_nsf = 1;
    FillField(record.remote_signature, kServerSignature);
    FillField(record.remote_addressee, info.addressee);
  }
  record.file_transfer = info.file_transfer;
  record.pages_received = contents.files.size();
  record.received_is_list = info.file_transfer;
  record.received.path = info.file_transfer ? StoredName(record, 0, "LST") : StoredFile(record, 1);
  record.result = contents.complete ? kCallDone : kCallBroken;
  return record;
}

}  // namespace

bool RoomForCall() {
  {
    const QueueFile queue(QueuePath());
    if (queue.result() == kQueueOk) return queue.Records(kReceivedList).size() < kMostWaitingCalls;
  }
  // The block above has ended the life of its QueueFile before the file may be set aside. Even a
  // mended queue answers false here, and the channel asks again after its pause.
  MendQueueFile();
  return false;
}

std::unique_ptr<IncomingCall> IncomingCall::Answer(const std::string& call, int board) {
  std::optional<line::Contents> contents = line::Inspect(call);
  if (!contents || !(dos::IsDirectory(StoreDir()) || dos::MakeDir(StoreDir()))) return nullptr;
  return std::make_unique<IncomingCall>(call, std::move(*contents), board);
}

IncomingCall::IncomingCall(std::string call, line::Contents contents, int board)
    : call_(std::move(call)),
      contents_(std::move(contents)),
      record_(ReceivedRecord(contents_, board)) {}

IncomingCall::~IncomingCall() {
  if (!taken_) std::ranges::for_each(StoredFiles(Stem(record_.ticket)), DeleteStoredFile);
}

NextStep IncomingCall::Step() {
  if (file_ < contents_.files.size()) return StorePart();
  // The order matters: the record must be committed before the call leaves the line, or a stop in
  // between would lose it. If a step fails, `taken_` stays false and the destructor deletes the
  // stored files.
  taken_ = WriteFileList() && Enter() && line::Take(call_, TakenName(record_));
  return kCallOver;
}

NextStep IncomingCall::StorePart() {
  const std::optional<std::string> part =
      line::Read(call_, contents_.files[file_], position_, kChunkBytes);
  if (!part || position_ > INT32_MAX - std::ssize(*part)) return kCallOver;

  const std::string path = StoredFile(record_, file_ + 1);
  const dos::File file(position_ == 0 ? dos::CreateNew(path) : dos::Open(path, dos::kWrite));
  if (!file || !dos::WriteAt(file.handle(), position_, AsBytes(*part))) return kCallOver;
  position_ += part->size();
  // A full chunk may have more behind it. A file of 600 KB takes three steps, of 256, 256 and 88
  // KB; a shorter part, even an empty one, ends the file.
  if (part->size() == kChunkBytes) return kAtOnce;

  if (!dos::Commit(file.handle())) return kCallOver;
  position_ = 0;
  ++file_;
  return pc::Host().page_time;
}

// The files of a transfer are listed, each with the name that it had on the line.
bool IncomingCall::WriteFileList() {
  if (!record_.received_is_list) return true;
  std::string list;
  for (size_t i = 0; i < contents_.files.size(); ++i) {
    list += StoredFile(record_, i + 1) + " (" + ToUpper(contents_.files[i]) + ")\n";
  }
  return dos::WriteTextFile(record_.received.path.view(), list);
}

bool IncomingCall::Enter() {
  NoteConnection(record_, connected_at_);
  if (!dos::CommitName(record_.received.path.view())) return false;
  QueueFile queue(QueuePath());
  return queue.Append(kAnsweredList, record_) == kQueueOk && queue.Commit();
}

// Whether the call exists under its taken name decides the fate of an answered record. If not, it
// was not taken and the record goes; if so, the record file is written first, then the queue is
// committed, and only then is the line's copy removed. When the line can't tell, nothing is
// decided and the caller must try again.
bool SettleAnsweredCalls() {
  QueueFile queue(QueuePath());
  for (const QueueRecord& record : queue.Records(kAnsweredList)) {
    const std::optional<bool> taken = line::Exists(TakenName(record));
    if (!taken) return false;
    if (!*taken) {
      queue.Remove(record);
    } else if (!WriteRecordFile(record)) {
      return false;
    } else if (queue.MoveToTail(record, kReceivedList) == kQueueOk && queue.Commit()) {
      line::Remove(TakenName(record));
    }
  }
  return queue.result() == kQueueOk;
}

// Enters again the calls whose record file has no match by stem in kReceivedList, the oldest
// first. Before a call with `remove_strays`, SettleAnsweredCalls() must have succeeded:
// kAnsweredList is not looked at, so the pages of a call still in it would be deleted as strays.
bool RecoverStoredCalls(bool remove_strays) {
  QueueFile queue(QueuePath());
  if (queue.result() != kQueueOk) return false;
  std::set<std::string> stems;
  for (const QueueRecord& record : queue.Records(kReceivedList)) {
    if (remove_strays) line::Remove(TakenName(record));
    stems.insert(Stem(record.ticket));
  }
  const std::vector<std::string> stored = StoredFiles("");
  std::vector<QueueRecord> lost;
  for (const std::string& name : stored) {
    const std::optional<QueueRecord> record =
        IsRecordFile(name) ? ReadRecordFile(name) : std::nullopt;
    if (record && !stems.contains(Stem(record->ticket))) lost.push_back(*record);
  }
  std::ranges::stable_sort(lost, {},
                           [](const QueueRecord& record) { return record.created.get(); });
  for (const QueueRecord& record : lost) {
    if (queue.Append(kReceivedList, record) != kQueueOk) return false;
    if (remove_strays) line::Remove(TakenName(record));
    // Keeps the pages of the call just entered from the clearing below.
    stems.insert(Stem(record.ticket));
  }
  if (!lost.empty() && !queue.Commit()) return false;
  if (!remove_strays) return true;
  // What is left are the pages of calls that are still on the line, to be answered again.
  for (const std::string& name : stored) {
    if (!stems.contains(name.substr(0, kStemLength))) DeleteStoredFile(name);
  }
  return true;
}

bool MendQueueFile() {
  if (!SetAsideIfDamaged(QueuePath())) return false;
  // Strays must stay here, since another board may be in the middle of storing its pages.
  RecoverStoredCalls(false);
  return true;
}

// The pages stay, but RecoverStoredCalls() can no longer enter the call again.
void ForgetStoredCall(const QueueRecord& record) { dos::Delete(RecordFile(record)); }

}  // namespace gfax

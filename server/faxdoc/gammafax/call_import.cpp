/*
 * Turns a received call in the driver's queue into an event on disk. ImportCall finds the call's
 * files from the record, copies each to a name made from the event's number, and writes the
 * control file last, so that one is begun only when every copy has been committed. DeleteCallFiles
 * works the file names out afresh from the record, so the record must still be in memory after its
 * removal from the queue. CopyCallFigures also serves finished sends, through GFaxReClaim.
 */
#include "server/faxdoc/gammafax/call_import.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_time.h"
#include "platform/pc/file.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/faxdoc/gammafax/gfax_interface.h"

namespace {

constexpr uint16_t kFirstFtrOffset = sizeof(ControlFile) + 1;
constexpr size_t kMaxListLine = 78;
// Like 0, this value of key kup means that the extra page is not kept.
constexpr uint8_t kKupDelete = 2;

// One of the driver's files, and the name by which the user is to know it.
struct CallFile {
  std::string path;
  std::string name;
};

bool IsFileTransfer(const GFaxQueueRecord& record) { return record.file_transfer == 1; }
bool HasListFile(const GFaxQueueRecord& record) { return record.received_is_list == 1; }

// Counts up the number that ends before the name's ".". False when there is none to count.
bool NextPageExtension(std::string& path) {
  // The digits before the dot are counted, not the extension: FAX009.TIF becomes FAX010.TIF.
  // FAX999.TIF has no room to carry, so the result is false and the path is left as FAX000.TIF,
  // which must not be used.
  size_t place = path.rfind('.');
  if (place == path.npos) return false;
  while (place-- > 0 && IsDigit(path[place])) {
    if (path[place] != '9') {
      ++path[place];
      return true;
    }
    path[place] = '0';
  }
  return false;
}

// A line is a path, which a name in brackets may follow.
std::optional<std::vector<CallFile>> ListedFiles(std::string_view list_path) {
  std::vector<CallFile> files;
  // A missing list counts as a call without files, whereas one that cannot be read makes the
  // import fail, so that the call can be offered again.
  if (!dos::Exists(list_path)) return files;
  const std::optional<std::vector<std::string>> lines = dos::ReadLines(list_path);
  if (!lines) return std::nullopt;
  for (std::string_view line : *lines) {
    line = line.substr(0, kMaxListLine);
    // The closing bracket goes first, so "A1.TIF (memo.tif)" gives the path A1.TIF and the name
    // memo.tif. A line without brackets is kept whole, and the file goes by its own base name.
    line = line.substr(0, line.rfind(')'));
    const std::string_view path = line.substr(0, line.find_first_of(" ("));
    const size_t bracket = line.find('(');
    const std::string_view name = bracket == line.npos ? BaseName(path) : line.substr(bracket + 1);
    if (dos::IsFile(path) && files.size() < kMaxAttachments) {
      files.push_back({std::string(path), std::string(name)});
    }
  }
  return files;
}

// Up to `most` files, from the one that the record names to the first that is missing.
std::vector<CallFile> NumberedFiles(const GFaxQueueRecord& record, int most) {
  std::vector<CallFile> files;
  std::string path = record.received.path.str();
  while (std::ssize(files) < most && dos::IsFile(path)) {
    files.push_back({path, std::string(BaseName(path))});
    if (!NextPageExtension(path)) break;
  }
  return files;
}

// A driver may leave one page more than it announces: the one that was cut short.
std::optional<std::vector<CallFile>> FilesToKeep(const GFaxQueueRecord& record) {
  if (HasListFile(record)) return ListedFiles(record.received.path.view());
  // The flag adds 0 or 1: with three pages announced, a fourth is looked for if kup allows it. A
  // call that announces no pages gets no extra one.
  const bool keep_extra = record.pages_received > 0 && !IsFileTransfer(record) && Config.kup != 0 &&
                          Config.kup != kKupDelete;
  return NumberedFiles(record, std::min(record.pages_received + keep_extra, kMaxPages));
}

ControlFile ReceivedHeader(const GFaxQueueRecord& record) {
  ControlFile header{};
  header.event_type = CasEventType::kReceive;
  header.transfer_type = IsFileTransfer(record) ? TransferType::kFile : TransferType::kFineFax;
  CopyCallFigures(record, header);
  header.destination = record.tag.view();
  // CopyCallFigures must have run by now, since it fills in remote_csid.
  header.from_name = header.remote_csid.view();
  if (record.has_remote_nsf && record.remote_signature.view() == gfax::kServerSignature) {
    header.to_name = record.remote_addressee.view();
  }
  header.ftr_offset = kFirstFtrOffset;
  return header;
}

FTR ReceivedFtr(const CallFile& file) {
  FTR ftr{};
  ftr.type = FileType::kTiff;
  ftr.file_size = ftr.bytes_sent = FileSizeByPath(file.path);
  ftr.page_count = ftr.pages_sent = 1;
  // This is the name for the user; the copy's own name is made in CopyFiles.
  ftr.path = file.name;
  return ftr;
}

// Each file is an attachment, but for the numbered pages of a fax, which make up one.
std::optional<std::vector<FTR>> CopyFiles(const GFaxQueueRecord& record,
                                          const std::vector<CallFile>& files, EventId e) {
  // Three numbered pages become attachment 1 with pages 1 to 3, while three listed files of a fax
  // become attachments 1 to 3 with one page each.
  const bool one_attachment = !IsFileTransfer(record) && !HasListFile(record);
  std::vector<FTR> ftrs;
  int page = 0;
  for (const CallFile& file : files) {
    if (ftrs.empty() || !one_attachment) {
      ftrs.push_back(ReceivedFtr(file));
      page = 0;
    }
    const int attachment = ftrs.size();
    const std::string copy =
        IsFileTransfer(record) ? AttachName(e, attachment) : PageName(e, attachment, ++page);
    if (!CopyFile(copy, file.path) || !CommitFile(copy)) return std::nullopt;
  }
  return ftrs;
}

bool WriteControlFile(std::string_view path, const ControlFile& header,
                      const std::vector<FTR>& ftrs) {
  // A call without files still has the room of one FTR.
  std::vector<uint8_t> contents(FtrPosition(header, std::max<int>(ftrs.size(), 1) + 1));
  // FTRs are numbered from 1, and the buffer ends where the one after the last would begin. Both
  // depend on ftr_offset being set in the header.
  Store(contents, 0, header);
  for (size_t i = 0; i < ftrs.size(); ++i) Store(contents, FtrPosition(header, i + 1), ftrs[i]);

  TrackedFile file(ZORcreat(path));
  return file && dos::WriteExactly(file.handle(), contents) && dos::Commit(file.handle()) &&
         file.Close() && dos::CommitName(path);
}

}  // namespace

void SetConnectTime(ControlFile& header, int32_t seconds) {
  // The difference of two clock readings is negative when the clock has been put back, and then
  // counts as 0. 3725 seconds give 1 hour, 2 minutes and 5 seconds.
  const DosTime time = TimeOf(std::max(seconds, 0));
  header.connect_hours = time.hour;
  header.connect_minutes = time.minute;
  header.connect_seconds = time.second;
}

void CopyCallFigures(const GFaxQueueRecord& record, ControlFile& header) {
  ReadClock();
  header.time = PackTime(TimeNow);
  header.date = PackDate(DateNow);
  SetConnectTime(header, record.connect_seconds);
  header.status = GammaErrorStatus(record.result);
  // The raw code is kept beside the status, because codes missing from the error map all share one
  // status.
  header.board_result = record.result;
  header.remote_csid = TrimLeft(record.remote_csid.view());
  header.noise = record.noise;
  header.speed = record.speed;
  header.line_errors = record.line_errors;
  header.signal_level = record.signal_level;
}

bool ImportCall(const GFaxQueueRecord& record, std::string_view path, EventId e) {
  const std::optional<std::vector<CallFile>> files = FilesToKeep(record);
  if (!files) return false;
  const std::optional<std::vector<FTR>> ftrs = CopyFiles(record, *files, e);
  if (!ftrs) return false;

  ControlFile header = ReceivedHeader(record);
  // Only a completed call is marked, so that a failed one keeps its own status. Two files found
  // for three announced pages are too few; an extra page does no harm.
  if (header.status == kStatusCompleted && std::ssize(*files) < record.pages_received) {
    header.status = kStatusFileMissing;
  }
  header.ftr_count = header.files_sent = ftrs->size();
  header.total_pages = header.pages_sent = IsFileTransfer(record) ? 0 : files->size();
  return WriteControlFile(path, header, *ftrs);
}

void DeleteCallFiles(const GFaxQueueRecord& record) {
  const std::string_view path = record.received.path.view();
  // One page more than announced is looked for whatever kup says, so an extra page that was not
  // imported is deleted too. The list is read before it is itself deleted.
  const std::vector<CallFile> files = HasListFile(record)
                                          ? ListedFiles(path).value_or(std::vector<CallFile>{})
                                          : NumberedFiles(record, record.pages_received + 1);
  for (const CallFile& file : files) dos::Delete(file.path);
  if (HasListFile(record)) dos::Delete(path);
}

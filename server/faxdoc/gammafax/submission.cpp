#include "server/faxdoc/gammafax/submission.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "platform/gfax/page.h"
#include "platform/imaging/pcx.h"
#include "platform/imaging/tiff.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"

namespace {

// By the header's event type.
constexpr gfax::RecordType kRecordTypes[] = {gfax::kSendRecord,       gfax::kPollRecord,
                                             gfax::kPolledSendRecord, gfax::kPollRecord,
                                             gfax::kSendRecord,       gfax::kPollRecord};

constexpr uint8_t kAddresseeNsf[] = {0x01, 0x00, 0x64};
constexpr int16_t kAddresseeNsfLength = 34;
constexpr uint8_t kSetUpNsf[] = {0x01, 0x00, 0x66};

constexpr uint8_t kNsfAlways = 2;  // key nsf; 1 is for file transfers only

template <size_t N>
bool Fits(const FixedText<N>&, std::string_view text) {
  return text.size() < N;
}

// A board's directory that cannot be written for a while is no reason to fail the fax.
bool write_failed = false;

bool WriteWorkingFile(const std::string& path, std::string_view text) {
  TrackedFile file(ZORcreat(path));
  if (file && dos::WriteExactly(file.handle(), AsBytes(text)) && file.Close()) return true;
  Log("!SUBMIT: ERROR writing %s", path.c_str());
  write_failed = true;
  return false;
}

bool SetCoverPage(GFaxQueueRecord& record, EventId e, const ControlFile& header) {
  if (!header.cover_page) return true;
  std::string cover = CoverName(e);
  if (EvFlagsC[e] & kCoverWanted) Log("!SUBMIT: Error coverpage not created");
  if (!dos::Exists(cover)) Log("!SUBMIT: Error coverpage not present");
  if (header.transfer_type == TransferType::kFineFax) cover += gfax::kFineOption;
  record.options |= gfax::kWithCoverPage;
  record.cover.path = cover;
  return Fits(record.cover.path, cover);
}

// An FTR's path was once the workstation's. The driver gets it only when it names the attachment
// where it lies, or a file in the board's directory under a name that cannot be read as more.
bool IsSafePath(std::string_view path, EventId e, int attachment, int board) {
  const std::string_view name = BaseName(path);
  const bool plain = std::ranges::none_of(name, [](uint8_t c) { return c <= ' '; });
  return EqualsNoCase(path, AttachName(e, attachment)) ||
         (plain && EqualsNoCase(path, dos::JoinPath(BoardDir(board), name)));
}

void LogMissingFile(EventId e, int attachment, bool alone, bool page_file, const char* path) {
  if (alone) {
    Log("!GFaxSubmit: Missing File%d E=%d N='%s'", page_file ? 3 : 4, e, path);
  } else {
    Log("!GFaxSubmit: Missing File%d E=%d FTR=%d N='%s'", page_file ? 1 : 2, e, attachment, path);
  }
}

// The driver knows an image by its first bytes and takes anything else for text: a file that is
// typed as an image and is none would go out as a page of its bytes, or as a blank one.
bool ReadsAsItsType(const std::string& path, FileType type) {
  if (type != FileType::kPcx && type != FileType::kTiff) return true;
  const std::optional<std::string> contents = dos::ReadWholeFile(path);
  if (!contents) return true;  // the driver tells of that
  const ConstBytes start = AsBytes(*contents);
  if (type == FileType::kTiff ? !BeginsLikeTiff(start) : !BeginsLikePcx(start)) return false;
  const std::unique_ptr<gfax::Document> image = gfax::OpenImage(*contents);
  return image && image->NextPage();
}

// The attachment's path and options. A missing file is still named: the driver fails the call.
std::optional<std::string> DocumentOf(EventId e, const ControlFile& header, int attachment,
                                      int board) {
  const std::optional<FTR> ftr = ReadFtr(e, header, attachment);
  if (!ftr) {
    Log("!SUBMIT: ERROR opening file");
    return std::nullopt;
  }
  const bool fax = header.transfer_type != TransferType::kFile;
  const bool page_files = fax && ftr->type == FileType::kDcx;
  std::string document = page_files ? PageName(e, attachment, 1) : ftr->path.str();
  if (!page_files && !IsSafePath(document, e, attachment, board)) {
    Log("!GFaxSubmit: Foreign file E=%d FTR=%d N='%s'", e, attachment, document.c_str());
    return std::nullopt;
  }
  if (!dos::Exists(document)) {
    LogMissingFile(e, attachment, header.ftr_count == 1, page_files, document.c_str());
  } else if (fax && !ReadsAsItsType(document, ftr->type)) {
    Log("!GFaxSubmit: Unreadable image E=%d FTR=%d N='%s'", e, attachment, document.c_str());
    return std::nullopt;
  }
  if (fax && ftr->type == FileType::kText) {
    if (header.transfer_type == TransferType::kFineFax) document += gfax::kFineOption;
    if (ftr->text_size != 0) document += gfax::kNarrowOption;
  }
  return document;
}

bool SetDocuments(GFaxQueueRecord& record, EventId e, const ControlFile& header, int board) {
  if (header.ftr_count == 0) return true;
  std::string list;
  for (int attachment = 1; attachment <= header.ftr_count; ++attachment) {
    const std::optional<std::string> document = DocumentOf(e, header, attachment, board);
    if (!document) return false;
    if (header.ftr_count == 1 && Fits(record.document, *document)) {
      record.document = *document;
      return true;
    }
    list += *document + "\r\n";
  }
  const std::string path =
      WorkingFileName(kVdfDocumentLists, BoardDir(board), Format("DOCLIST.B%02d", board));
  record.document = path;
  record.document_is_list = 1;
  return Fits(record.document, path) && WriteWorkingFile(path, list);
}

// A number that looks like the name of a number file goes through one, where it is only a number.
bool SetDestination(GFaxQueueRecord& record, std::string_view number, int board) {
  if (Fits(record.destination, number) && !number.starts_with(gfax::kNumberFileMark)) {
    record.destination = number;
    return true;
  }
  const std::string name = Format("PHONE.B%02d", board);
  std::string path = WorkingFileName(kVdfPhoneFiles, "", name);
  if (!Fits(record.destination, gfax::kNumberFileMark + path)) path = name;
  record.destination = gfax::kNumberFileMark + path;
  return WriteWorkingFile(path, number);
}

void SetCallDetails(GFaxQueueRecord& record, EventId e, const ControlFile& header, int board,
                    uint32_t ticket) {
  const bool file = header.transfer_type == TransferType::kFile;
  record.tag = header.from_name.view();
  record.event = std::to_string(e);
  record.ticket = ticket;
  record.modem_id = Config.brn[board];
  record.csid = Config.csi;
  record.carrier_wait = Config.dcd;
  record.attempts = 1;  // the server does its own retrying
  record.result = gfax::kCallNotMade;
  record.file_transfer = file;
  record.rate = file ? gfax::kFileRate : gfax::kFastestRate;
  if (header.queue_option == 0) record.options |= gfax::kPlainQueueing;

  if (Config.nsf >= kNsfAlways || (Config.nsf != 0 && file)) record.options |= gfax::kWithNsf;
  std::ranges::copy(kAddresseeNsf, record.nsf_codes);
  gfax::FillField(record.nsf_signature, gfax::kServerSignature);
  gfax::FillField(record.nsf_addressee, header.to_name.view());
  record.nsf_length = kAddresseeNsfLength;
}

}  // namespace

std::optional<GFaxQueueRecord> MakeSubmission(EventId e, int board, uint32_t ticket,
                                              int16_t& failure) {
  failure = kStatusNotSubmitted;
  const std::optional<ControlFile> header = ReadHeader(e);
  if (!header || static_cast<size_t>(header->event_type) >= std::size(kRecordTypes)) {
    Log("!SUBMIT: ERROR opening file");
    return std::nullopt;
  }
  GFaxQueueRecord record = GFaxInitRecord();
  record.type = kRecordTypes[static_cast<size_t>(header->event_type)];
  SetCallDetails(record, e, *header, board, ticket);

  write_failed = false;
  const bool sends = record.type != gfax::kPollRecord;
  const bool made =
      (!sends || (SetCoverPage(record, e, *header) && SetDocuments(record, e, *header, board))) &&
      SetDestination(record, header->destination.view(), board);
  if (made) return record;
  if (write_failed) failure = kStatusNoResult;
  return std::nullopt;
}

GFaxQueueRecord MakeNsfSetUp() {
  GFaxQueueRecord record = GFaxInitRecord();
  record.type = gfax::kSetUpRecord;
  record.options = gfax::kWithNsf;
  std::ranges::copy(kSetUpNsf, record.nsf_codes);
  record.nsf_length = std::size(kSetUpNsf);
  record.csid = Config.csi;
  return record;
}

#include "server/faxdoc/boards/send_extract.h"

#include "platform/gfax/queue_file.h"
#include "platform/pc/file.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"

namespace {

using StoredPath = FixedText<80>;
using StoredTicket = le32;

bool SendsFiles(const ControlFile& header) {
  return !NamesMailbox(header.destination.view()) &&
         header.event_type != CasEventType::kPolledReceive;
}

// Nothing for an extract that a stop cut short; the control file is then as yet untouched.
std::optional<SendExtract> ParseExtract(ConstBytes stored, const ControlFile& header) {
  const size_t paths = stored.size() / sizeof(StoredPath);
  const size_t end = stored.size() % sizeof(StoredPath);
  const bool ticketed = end == sizeof(SendExtract::Tail) + sizeof(StoredTicket);
  if (end != sizeof(SendExtract::Tail) && !ticketed) return std::nullopt;
  SendExtract extract;
  extract.tail = Load<SendExtract::Tail>(stored, paths * sizeof(StoredPath));
  if (ticketed) {
    extract.ticket =
        Load<StoredTicket>(stored, paths * sizeof(StoredPath) + sizeof(SendExtract::Tail));
  }
  if (paths != header.ftr_count + 1u && (paths != 0 || SendsFiles(header))) return std::nullopt;
  for (size_t i = 0; i < paths; ++i) {
    extract.paths.push_back(Load<StoredPath>(stored, i * sizeof(StoredPath)));
  }
  return extract;
}

}  // namespace

std::optional<SendExtract> MakeExtract(EventId e, const ControlFile& header, int board) {
  SendExtract extract;
  extract.tail = {static_cast<uint8_t>(board), board, EvTime[e], EvDate[e], header.destination};
  extract.ticket = gfax::NewTicket();
  if (!SendsFiles(header)) return extract;
  extract.paths.push_back(header.image_path);
  for (int n = 1; n <= header.ftr_count; ++n) {
    auto ftr = ReadFtr(e, header, n);
    if (!ftr) return std::nullopt;
    if (ftr->path.empty()) ftr->path = "FILE.DCX";
    extract.paths.push_back(ftr->path);
  }
  return extract;
}

bool WriteExtract(EventId e, const SendExtract& extract) {
  std::string stored;
  for (const StoredPath& path : extract.paths) stored += AsText(BytesOf(path));
  stored += AsText(BytesOf(extract.tail));
  const StoredTicket ticket = extract.ticket;
  if (ticket != 0) stored += AsText(BytesOf(ticket));

  TrackedFile file(ZORcreat(ExtractName(e)));
  if (file && dos::WriteExactly(file.handle(), AsBytes(stored)) && file.Close()) return true;
  file.Close();
  UnlinkFile(ExtractName(e));
  return false;
}

void WriteExtractTail(EventId e, const SendExtract& extract) {
  const TrackedFile file(TrackedOpen(ExtractName(e), dos::kWrite));
  if (!file) return;
  dos::WriteAt(file.handle(), extract.paths.size() * sizeof(StoredPath), BytesOf(extract.tail));
}

std::optional<SendExtract> ReadExtract(EventId e, const ControlFile& header) {
  const auto stored = dos::ReadWholeFile(ExtractName(e));
  return stored ? ParseExtract(AsBytes(*stored), header) : std::nullopt;
}

bool RestoreSubmitted(EventId e, const SendExtract& extract, ControlFile& header) {
  header.destination = extract.tail.destination;
  if (extract.paths.empty()) return true;
  header.image_path = extract.paths[0];
  if (dos::IsFile(BoardImageName(e))) RenameFile(BoardImageName(e), ImageName(e));

  const uint32_t size = ControlFileSize(e);
  for (int n = 1; n < std::ssize(extract.paths); ++n) {
    if (size != 0 && FtrPosition(header, n + 1) > size) break;  // damaged; it cannot get better
    const uint32_t position = FtrPosition(header, n) + offsetof(FTR, path);
    if (size == 0 || !WriteControlBytes(e, position, BytesOf(extract.paths[n]))) return false;
  }
  return true;
}

bool UndoSend(EventId e) {
  if (!dos::IsFile(ExtractName(e))) return true;
  auto header = ReadHeader(e);
  const auto stored = dos::ReadWholeFile(ExtractName(e));
  if (!header || !stored) return false;
  if (const auto extract = ParseExtract(AsBytes(*stored), *header)) {
    if (!RestoreSubmitted(e, *extract, *header)) return false;
    header->time = extract->tail.time;
    header->date = extract->tail.date;
  }
  header->status = kStatusWaiting;
  return WriteHeader(e, *header) && UnlinkFile(ExtractName(e));
}

#include "server/core/requests/attachments.h"

#include <array>

#include "platform/imaging/pcx.h"
#include "platform/imaging/tiff.h"
#include "platform/pc/file.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPclJobStart = "\033%-12345X";
constexpr int kMostPagesCounted = 1000;

}  // namespace

bool HasAttachment(EventId e, int n) {
  return n <= kMaxAttachments && dos::IsFile(AttachName(e, n));
}

bool HasEveryAttachment(EventId e) {
  const auto header = ReadHeader(e);
  if (!header) return false;
  for (int n = 1; n <= header->ftr_count; ++n) {
    if (!HasAttachment(e, n)) return false;
  }
  return true;
}

FileType SniffFileType(std::string_view path) {
  const TrackedFile file(TrackedOpen(path, dos::kRead));
  std::array<uint8_t, kPclJobStart.size()> start;
  if (!file || !dos::ReadExactly(file.handle(), start)) return FileType::kText;

  const std::string_view text = AsText(start);
  if (Load<le32>(start) == kDcxSignature) return FileType::kDcx;
  if (text.starts_with("II*") || text.starts_with("MM\0*"sv)) return FileType::kTiff;
  if (BeginsLikePcx(start)) return FileType::kPcx;
  return text == kPclJobStart ? FileType::kPcl : FileType::kText;
}

int CountTiffPages(std::string_view contents) {
  TiffReader reader(ByteReader::FromMemory(AsBytes(contents)));
  int pages = 0;
  while (pages < kMostPagesCounted && reader.NextPage() == TiffReader::Result::kPage) ++pages;
  return pages;
}

int CountDcxPages(dos::Handle file) {
  // Whatever a short file does not fill reads as the end of the table.
  struct {
    le32 signature;
    sle32 offsets[kMostPagesCounted];
  } table{};
  if (dos::Seek(file, 0) != 0 || dos::Read(file, BytesOf(table)) < 0) return 0;
  if (table.signature != kDcxSignature) return 0;
  int pages = 0;
  while (pages < kMostPagesCounted && table.offsets[pages] > 0) ++pages;
  return pages;
}

#include "server/faxdoc/cover_images.h"

#include <array>

#include "platform/gfax/records.h"
#include "platform/imaging/pcx.h"
#include "platform/imaging/tiff.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/requests/attachments.h"
#include "server/faxdoc/images/dcx_to_tiff.h"
#include "server/userdb/users.h"

namespace {

bool ReadStart(std::string_view path, Bytes start) {
  const TrackedFile file(TrackedOpen(path, dos::kRead));
  return file && dos::ReadExactly(file.handle(), start);
}

// The name is a user's. Marks in it, even in directories that ".." leaves again, would have the
// driver draw any file that they enclose.
std::optional<std::string> LibraryImagePath(EventId e, std::string_view name) {
  if (name.find(gfax::kIncludeMark[0]) != name.npos) return std::nullopt;
  return FindLibraryFile(name, UserRights(EvOwner[e]));
}

bool ConvertImage(const std::string& to, const std::string& from) {
  if (!Opened(DcxToTiffBeginImage(from, to, kFineResolution))) return false;
  uint16_t result, rows_left;
  do {
    result = DcxToTiffRun(rows_left);
  } while (result & kStepMore);
  if (result & kStepFailed) dos::Delete(to);
  return !(result & kStepFailed);
}

}  // namespace

ImageFormat ImageKind(std::string_view path) {
  std::array<uint8_t, sizeof kDcxSignature> start;
  if (!ReadStart(path, start)) return ImageFormat::kOther;
  if (Load<le32>(start) == kDcxSignature) return ImageFormat::kDcx;
  if (BeginsLikeTiff(start)) return ImageFormat::kTiff;
  return BeginsLikePcx(start) ? ImageFormat::kPcx : ImageFormat::kOther;
}

int PcxHeight(std::string_view path) {
  PcxHeader header;
  if (!ReadStart(path, BytesOf(header)) || !BeginsLikePcx(BytesOf(header))) return -1;
  return header.y_max - header.y_min;
}

std::optional<std::string> CoverImagePath(EventId e, std::string_view name) {
  return NamesLibraryFile(name) ? LibraryImagePath(e, name) : ImageName(e);
}

std::string CoverImageInclude(EventId e, const std::string& path) {
  const ImageFormat kind = ImageKind(path);
  if (kind != ImageFormat::kTiff && kind != ImageFormat::kPcx) return path;
  for (int n = 0; n < kTempImages; ++n) {
    const std::string copy = TempImageName(e, n, "TIF");
    if (dos::Exists(copy)) continue;
    const bool made = kind == ImageFormat::kTiff ? CopyFile(copy, path) : ConvertImage(copy, path);
    return made ? copy : path;
  }
  return path;
}

/*
 * Packs each page into a PCX image and appends it to the file, after a gap left for the DCX table.
 * AddPage notes where a page starts and counts it once it is written whole; Finish then fills the
 * gap at the front, but only if nothing has failed.
 */
#include "platform/pcl/dcx_writer.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace pcl {
namespace {

constexpr size_t kWriteSize = 32 * 1024;

}  // namespace

DcxWriter::DcxWriter(std::string_view path, Progress& progress)
    : progress_(progress), file_(dos::Create(path)) {
  if (!file_) progress_.Fail(Error::kCannotWrite);
}

void DcxWriter::AddPage(const Bitmap& page) {
  uint16_t& pages = progress_.status().pages;
  if (pages == kDcxMaxPages) return progress_.Fail(Error::kTooManyPages);
  table_.offsets[pages] = size_;

  const PcxHeader header = FaxPcxHeader(page.height());
  // The header goes out together with the first rows, at the offset just noted in the table.
  std::vector<uint8_t> packed(BytesOf(header).begin(), BytesOf(header).end());
  for (int y = 0; y < page.height() && progress_.going(); ++y) {
    FaxRow row;
    // The file's bits have the opposite sense to the bitmap's, so every byte is inverted.
    std::transform(page.Row(y).begin(), page.Row(y).begin() + row.size(), row.begin(),
                   std::bit_not<uint8_t>());
    PackPcxRow(row, packed);
    if (packed.size() >= kWriteSize || y + 1 == page.height()) {
      Write(size_, packed);
      size_ += packed.size();
      packed.clear();
    }
    progress_.Work(2);
  }
  if (progress_.going()) ++pages;
}

void DcxWriter::Finish() {
  table_.signature = kDcxSignature;
  if (progress_.going()) Write(0, BytesOf(table_));
  if (!file_.Close()) progress_.Fail(Error::kCannotWrite);
}

void DcxWriter::Write(int64_t position, ConstBytes data) {
  // The limit keeps page offsets within the table's 32-bit entries.
  if (position + data.size() > INT32_MAX || !dos::WriteAt(file_.handle(), position, data)) {
    progress_.Fail(Error::kCannotWrite);
  }
}

}  // namespace pcl

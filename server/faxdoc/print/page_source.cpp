#include "server/faxdoc/print/page_source.h"

#include <algorithm>
#include <utility>

#include "server/faxdoc/images/image_files.h"

namespace {

constexpr int kMaxRowBytes = 256;

}  // namespace

PageSource::PageSource(TrackedFile file)
    : file_(std::move(file)),
      file_size_(dos::Length(file_.handle())),
      reader_(FileSource(file_.handle())) {}

bool PageSource::ReadPageTable() {
  offsets_ = ReadDcxTable(reader_);
  if (offsets_.empty()) offsets_ = {0};  // a single image, perhaps
  const auto is_page = [this](uint32_t offset) {
    PcxHeader header;
    return reader_.ReadAt(offset, BytesOf(header)) && header.manufacturer == kPcxManufacturer &&
           header.encoding == kPcxRunLengthEncoding && header.bits_per_pixel == 1 &&
           header.y_max >= header.y_min;
  };
  return std::ranges::is_sorted(offsets_) && std::ranges::all_of(offsets_, is_page);
}

void PageSource::NextPage() {
  PcxHeader header{};
  reader_.ReadAt(offsets_[next_page_++], BytesOf(header));
  rows_ = header.y_max - header.y_min + 1;
  rows_read_ = 0;
  line_bytes_ = header.bytes_per_line;
}

int PageSource::row_bytes() const { return std::min(line_bytes_, kMaxRowBytes); }

PrintRow PageSource::UnpackRow() {
  PrintRow row(row_bytes());
  if (rows_read_++ >= rows_) return row;
  PcxUnpacker().UnpackRow(reader_, line_bytes_, row);  // no run goes on into the next row
  for (uint8_t& pixels : row) pixels = ~pixels;
  return row;
}

int PageSource::PercentRead() const {
  if (next_page_ == 0 || file_size_ <= 0) return 0;
  return std::min<int64_t>(int64_t{100} * reader_.Tell() / file_size_, 100);
}

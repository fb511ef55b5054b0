#include "server/faxdoc/print/page_source.h"

#include <algorithm>
#include <utility>

#include "server/faxdoc/images/image_files.h"
#include "server/faxdoc/print/pcxunpck.h"

PageSource::PageSource(TrackedFile file)
    : file_(std::move(file)),
      file_size_(dos::Length(file_.handle())),
      reader_(FileSource(file_.handle())) {}

bool PageSource::ReadPageTable() {
  offsets_ = ReadDcxTable(reader_);
  if (offsets_.empty()) offsets_ = {0};  // a single image, perhaps
  const auto is_page = [this](uint32_t offset) {
    PcxHeader header;
    return reader_.ReadAt(offset, BytesOf(header)) && BeginsLikePcx(BytesOf(header)) &&
           header.height() > 0;
  };
  return std::ranges::is_sorted(offsets_) && std::ranges::all_of(offsets_, is_page);
}

void PageSource::NextPage() {
  PcxHeader header{};
  reader_.ReadAt(offsets_[next_page_++], BytesOf(header));
  rows_ = header.height();
  rows_read_ = 0;
  line_bytes_ = header.bytes_per_line;
}

int PageSource::row_bytes() const { return std::min(line_bytes_, kMaxPrintedRowBytes); }

PrintRow PageSource::UnpackRow() {
  return rows_read_++ < rows_ ? PcxUnpackRow(reader_, line_bytes_) : PrintRow(row_bytes());
}

void PageSource::SkipRow() {
  if (rows_read_++ < rows_) PcxSkipRow(reader_, line_bytes_);
}

int PageSource::PercentRead() const {
  if (next_page_ == 0 || file_size_ <= 0) return 0;
  return std::min<int64_t>(int64_t{100} * reader_.Tell() / file_size_, 100);
}

#include "platform/pcl/raster.h"

#include <algorithm>
#include <utility>

namespace pcl {
namespace {

// In an adaptive block each row, or run of rows, begins with this.
struct AdaptiveHeader {
  uint8_t method;  // a Compression, or one of the two below
  be16 count;      // of the bytes that follow, or of the rows
};
constexpr uint8_t kEmptyRows = 4;
constexpr uint8_t kDuplicateRows = 5;

// Both stop at the end of `bytes`, and move it on past what they return.
ConstBytes TakeBytes(ConstBytes& bytes, size_t count) {
  const ConstBytes taken = bytes.first(std::min(count, bytes.size()));
  bytes = bytes.subspan(taken.size());
  return taken;
}
uint8_t TakeByte(ConstBytes& bytes) { return bytes.empty() ? 0 : TakeBytes(bytes, 1)[0]; }

// Both stop at the end of `row`, and move it on past what they write.
void Put(Bytes& row, ConstBytes bytes) {
  const size_t count = std::min(bytes.size(), row.size());
  std::copy_n(bytes.begin(), count, row.begin());
  row = row.subspan(count);
}
void Repeat(Bytes& row, uint8_t byte, size_t count) {
  count = std::min(count, row.size());
  std::fill_n(row.begin(), count, byte);
  row = row.subspan(count);
}

void DecodeRunLength(ConstBytes data, Bytes& row) {
  for (size_t i = 0; i + 1 < data.size(); i += 2) Repeat(row, data[i + 1], data[i] + 1);
}

void DecodePackBits(ConstBytes data, Bytes& row) {
  while (data.size() > 1) {
    const int control = static_cast<int8_t>(TakeByte(data));
    if (control >= 0) {
      Put(row, TakeBytes(data, control + 1));
    } else if (control != INT8_MIN) {
      Repeat(row, TakeByte(data), 1 - control);
    }
  }
}

// A field of a control byte that is at its largest goes on in the bytes that follow: each is added,
// up to one that is not 255.
size_t TakeField(ConstBytes& data, size_t field, size_t largest) {
  for (bool more = field == largest; more;) {
    const uint8_t further = TakeByte(data);
    field += further;
    more = further == UINT8_MAX;
  }
  return field;
}

// A control byte holds the number of bytes to replace, less one, above the number to leave alone.
void DecodeDeltaRow(ConstBytes data, Bytes row) {
  constexpr int kOffsetBits = 5;
  constexpr uint8_t kLongOffset = (1 << kOffsetBits) - 1;
  while (!data.empty()) {
    const uint8_t control = TakeByte(data);
    const size_t offset = TakeField(data, control & kLongOffset, kLongOffset);
    row = row.subspan(std::min(offset, row.size()));
    Put(row, TakeBytes(data, (control >> kOffsetBits) + 1));
  }
}

// DeskJets' delta rows. The top bit of a control byte tells how the new bytes come: as themselves,
// or as one byte repeated. Below it lie an offset and a count, divided as each way has it, and the
// offset comes before the count in the bytes that follow.
struct ReplacementControl {
  int offset_bits, count_bits;
  size_t least_count;  // what a count of 0 stands for
};
constexpr ReplacementControl kReplacedBytes{4, 3, 1}, kRepeatedByte{2, 5, 2};

void DecodeReplacementDelta(ConstBytes data, Bytes row) {
  constexpr uint8_t kRepeated = 0x80;
  while (!data.empty()) {
    const uint8_t control = TakeByte(data);
    const bool repeated = control & kRepeated;
    const ReplacementControl& fields = repeated ? kRepeatedByte : kReplacedBytes;
    const size_t longest_count = (1 << fields.count_bits) - 1;
    const size_t longest_offset = (1 << fields.offset_bits) - 1;
    const size_t offset =
        TakeField(data, control >> fields.count_bits & longest_offset, longest_offset);
    const size_t count =
        TakeField(data, control & longest_count, longest_count) + fields.least_count;
    row = row.subspan(std::min(offset, row.size()));
    if (repeated) {
      Repeat(row, TakeByte(data), count);
    } else {
      Put(row, TakeBytes(data, count));
    }
  }
}

int WidthInDots(const Raster::Placement& placement, double page_width, double dot) {
  const int room = std::clamp(page_width - placement.origin.x, 0.0, 2 * page_width) / dot + 1;
  return placement.width > 0 ? std::min(placement.width, room) : room;
}

}  // namespace

Raster::Raster(Page& page, Progress& progress, Placement placement)
    : page_(page),
      progress_(progress),
      placement_(std::move(placement)),
      dot_(page.Scale(turn()) * Point{kInch / placement_.dpi, kInch / placement_.dpi}),
      width_(WidthInDots(placement_, page.Size(turn()).x, dot_.x)),
      row_((width_ + 7) / 8),
      scaler_(placement_.origin, dot_, page.Size(turn()).x,
              [this](const Bitmap& row, int top, int bottom) {
                for (int y = top; y < bottom; ++y) page_.Stamp(turn(), row, 0, y, placement_.brush);
              }) {}

void Raster::Transfer(Compression compression, ConstBytes data) {
  switch (compression) {
    case Compression::kNone:
    case Compression::kRunLength:
    case Compression::kPackBits:
    case Compression::kDeltaRow:
    case Compression::kReplacementDelta:
      Decode(compression, data);
      return DrawRows(1);
    case Compression::kAdaptive:
      return TransferBlock(data);
  }
  progress_.Omit(Error::kUnsupportedRaster);
}

void Raster::TransferBlock(ConstBytes data) {
  while (data.size() >= sizeof(AdaptiveHeader) && progress_.going()) {
    const auto header = Load<AdaptiveHeader>(TakeBytes(data, sizeof(AdaptiveHeader)));
    if (header.method == kEmptyRows) {
      SkipRows(header.count);
    } else if (header.method == kDuplicateRows) {
      DrawRows(header.count);
    } else if (header.method <= static_cast<int>(Compression::kDeltaRow)) {
      Transfer(static_cast<Compression>(header.method), TakeBytes(data, header.count));
    } else {
      return progress_.Omit(Error::kUnsupportedRaster);
    }
    progress_.Work(1);
  }
}

void Raster::Decode(Compression compression, ConstBytes data) {
  Bytes rest = row_;
  if (compression == Compression::kDeltaRow) {
    DecodeDeltaRow(data, rest);
  } else if (compression == Compression::kReplacementDelta) {
    DecodeReplacementDelta(data, rest);
  } else {
    if (compression == Compression::kNone) Put(rest, data);
    if (compression == Compression::kRunLength) DecodeRunLength(data, rest);
    if (compression == Compression::kPackBits) DecodePackBits(data, rest);
    std::ranges::fill(rest, 0);
  }
  FillPixels(row_, width_, row_.size() * 8, false);
  progress_.Work(data.size() / 16);
}

int Raster::RowsThatShow(int count) const {
  double room = std::ceil((page_.Size(turn()).y - scaler_.y()) / dot_.y);
  if (placement_.height > 0) room = std::min<double>(room, placement_.height - rows_);
  return std::clamp<double>(room, 0, count);
}

void Raster::EraseRows(int count) {
  if (!placement_.opaque) return;
  const Point corner{placement_.origin.x, scaler_.y()};
  page_.Fill(turn(), RectBetween(corner, corner + dot_ * Point(width_, count)), Brush::White());
}

void Raster::DrawRows(int count) {
  const int showing = RowsThatShow(count);
  EraseRows(showing);
  for (int i = 0; i < showing && progress_.going(); ++i) {
    scaler_.AddRow(row_);
    progress_.Work(1 + row_.size() / 64);
  }
  scaler_.SkipRows(count - showing);
  rows_ += count;
}

void Raster::SkipRows(int count) {
  EraseRows(RowsThatShow(count));
  std::ranges::fill(row_, 0);
  scaler_.SkipRows(count);
  rows_ += count;
}

double Raster::Finish() {
  scaler_.Finish();
  return rows_ * kInch / placement_.dpi;
}

}  // namespace pcl

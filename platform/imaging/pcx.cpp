#include "platform/imaging/pcx.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Not the fax resolutions, but what readers of fax DCX files have always been given.
constexpr uint16_t kHorizontalDpi = 640;
constexpr uint16_t kVerticalDpi = 200;

// Runs of no bytes are legal, but a row made of them would never end.
constexpr int kMaxEmptyRuns = 1024;

constexpr size_t kWordBits = 64;

// A bit for each of the row's first 64 bytes that ends a run, the first byte's lowest.
uint64_t RunEnds(ConstBytes row) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
  constexpr uint64_t kGatherTopBits = 0x0002040810204081;  // into the top byte of a product
  uint64_t ends = 0;
  size_t i = 0;
  for (; i < kWordBits && i + 8 < row.size(); i += 8) {
    uint64_t bytes, next_bytes;
    std::memcpy(&bytes, &row[i], 8);
    std::memcpy(&next_bytes, &row[i + 1], 8);
    const uint64_t differences = bytes ^ next_bytes;
    const uint64_t differing = (((differences & kLowBits) + kLowBits) | differences) & ~kLowBits;
    ends |= (differing * kGatherTopBits >> 56) << i;
  }
  for (; i < std::min(kWordBits, row.size()); ++i) {
    ends |= uint64_t{i + 1 == row.size() || row[i] != row[i + 1]} << i;
  }
  return ends;
}

// Returns where the next run goes.
uint8_t* PutRun(uint8_t* to, size_t count, uint8_t value) {
  *to = kPcxRunMark | count;
  to += (count > 1) | (value >= kPcxRunMark);
  *to = value;
  return to + 1;
}

// Unpacks whole runs for as long as neither buffer is near its end, and shortens both by what it
// has used. It may scribble on the rest of `out`.
void UnpackWithRoom(ConstBytes& packed, Bytes& out) {
  constexpr size_t kShortRun = 16;
  size_t in = 0, done = 0;
  while (in + 2 <= packed.size() && done + kShortRun <= out.size()) {
    const bool is_run = packed[in] >= kPcxRunMark;
    const size_t count = is_run ? packed[in] & kPcxMaxRun : 1;
    const uint8_t value = packed[in + is_run];
    if (count - 1 < kShortRun) {
      std::memset(&out[done], value, kShortRun);  // a fixed size is a single store
    } else if (count > 0 && done + count <= out.size()) {
      std::memset(&out[done], value, count);
    } else {
      break;
    }
    in += 1 + is_run;
    done += count;
  }
  packed = packed.subspan(in);
  out = out.subspan(done);
}

}  // namespace

bool BeginsLikePcx(ConstBytes start) {
  const auto header = Load<PcxHeader>(start);
  return header.manufacturer == kPcxManufacturer && header.encoding == kPcxRunLengthEncoding &&
         header.bits_per_pixel == 1;
}

PcxHeader FaxPcxHeader(uint16_t rows) {
  PcxHeader header{};
  header.manufacturer = kPcxManufacturer;
  header.version = kPcxVersion;
  header.encoding = kPcxRunLengthEncoding;
  header.bits_per_pixel = 1;
  header.x_max = kFaxWidth - 1;
  header.y_max = rows - 1;
  header.h_dpi = kHorizontalDpi;
  header.v_dpi = kVerticalDpi;
  header.planes = 1;
  header.bytes_per_line = kFaxRowBytes;
  return header;
}

void PackPcxRow(ConstBytes row, std::vector<uint8_t>& out) {
  const size_t before = out.size();
  out.resize(before + 2 * row.size());
  uint8_t* to = out.data() + before;
  size_t start = 0;
  for (size_t base = 0; base < row.size(); base += kWordBits) {
    for (uint64_t ends = RunEnds(row.subspan(base)); ends != 0; ends &= ends - 1) {
      const size_t end = base + std::countr_zero(ends) + 1;
      const uint8_t value = row[start];
      for (; end - start > kPcxMaxRun; start += kPcxMaxRun) to = PutRun(to, kPcxMaxRun, value);
      to = PutRun(to, end - start, value);
      start = end;
    }
  }
  out.resize(to - out.data());
}

bool PcxUnpacker::UnpackRow(ByteReader& input, size_t line_bytes, Bytes row) {
  const size_t kept = std::min(line_bytes, row.size());
  std::fill(row.begin() + kept, row.end(), kWhiteByte);
  bool whole = Unpack(input, row.first(kept));
  for (size_t left = line_bytes - kept; left > 0 && whole;) {
    FaxRow dropped;
    const size_t count = std::min(left, dropped.size());
    whole = Unpack(input, Bytes(dropped).first(count));
    left -= count;
  }
  return whole;
}

bool PcxUnpacker::Unpack(ByteReader& input, Bytes out) {
  for (int empty_runs = 0; empty_runs < kMaxEmptyRuns; empty_runs += run_left_ == 0) {
    const size_t count = std::min(run_left_, out.size());
    std::fill_n(out.begin(), count, run_byte_);
    run_left_ -= count;
    out = out.subspan(count);
    if (out.empty()) return true;

    const ConstBytes at_hand = input.Peek();
    ConstBytes rest = at_hand;
    UnpackWithRoom(rest, out);
    input.Skip(at_hand.size() - rest.size());
    if (out.empty()) return true;

    uint8_t first;
    if (!input.Read(BytesOf(first))) break;
    const bool is_run = first >= kPcxRunMark;
    run_byte_ = first;
    if (is_run && !input.Read(BytesOf(run_byte_))) break;
    run_left_ = is_run ? first & kPcxMaxRun : 1;
  }
  std::ranges::fill(out, kWhiteByte);
  return false;
}

std::vector<uint32_t> ReadDcxTable(ByteReader& input) {
  le32 word;
  if (!input.ReadAt(0, BytesOf(word)) || word != kDcxSignature) return {};
  std::vector<uint32_t> offsets;
  while (offsets.size() <= kDcxMaxPages && input.Read(BytesOf(word))) {
    if (word == 0) return offsets;
    offsets.push_back(word);
  }
  return {};
}

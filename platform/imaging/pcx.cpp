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

// How many bytes from `from` on, and before `end`, equal the first.
size_t RunLength(const uint8_t* from, const uint8_t* end) {
  static_assert(std::endian::native == std::endian::little);
  const uint64_t pattern = *from * 0x0101010101010101u;
  const uint8_t* at = from + 1;
  for (; end - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    if (word != pattern) return at - from + std::countr_zero(word ^ pattern) / 8;
  }
  while (at < end && *at == *from) ++at;
  return at - from;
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
  for (const uint8_t *from = row.data(), *end = from + row.size(); from < end;) {
    const uint8_t value = *from;
    const size_t count = std::min<size_t>(RunLength(from, end), kPcxMaxRun);
    *to = kPcxRunMark | count;
    to += (count > 1) | (value >= kPcxRunMark);
    *to++ = value;
    from += count;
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

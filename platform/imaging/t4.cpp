/*
 * Codes fax rows as T.4 one-dimensional run lengths and decodes them again. Both directions use
 * code tables built at compile time from the same lists of words. The encoder finds the colour
 * changes 64 pixels at a time and writes an EOL and then a code for each run. The decoder looks
 * for an EOL, matches codes by table lookup and marks where the colour changes, and PaintRow turns
 * the marks into pixels. Encoder and decoder both carry bits over from one row to the next, so
 * rows must be handled in order.
 */
#include "platform/imaging/t4.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace {

// The word copies below rely on the first byte in memory becoming the lowest.
static_assert(std::endian::native == std::endian::little);

constexpr int kEolZeros = 11;
constexpr int kMakeUpUnit = 64;
constexpr int kLongestCode = 13;

// What the decoder spends on one row before it gives up, so that no input holds its caller long.
constexpr int kMaxCodesPerRow = 2 * kFaxWidth;
// A step takes either one 1 with the zeros before it, or all the zeros at hand.
constexpr int kMaxEolSearchSteps = 16384;

// The code words for runs of 0 to 63, then the make-up codes for 64, 128, ... 1728.
constexpr std::string_view kWhiteWords =
    "00110101 000111 0111 1000 1011 1100 1110 1111 10011 10100 00111 01000 001000 000011 110100 "
    "110101 101010 101011 0100111 0001100 0001000 0010111 0000011 0000100 0101000 0101011 0010011 "
    "0100100 0011000 00000010 00000011 00011010 00011011 00010010 00010011 00010100 00010101 "
    "00010110 00010111 00101000 00101001 00101010 00101011 00101100 00101101 00000100 00000101 "
    "00001010 00001011 01010010 01010011 01010100 01010101 00100100 00100101 01011000 01011001 "
    "01011010 01011011 01001010 01001011 00110010 00110011 00110100 "
    "11011 10010 010111 0110111 00110110 00110111 01100100 01100101 01101000 01100111 011001100 "
    "011001101 011010010 011010011 011010100 011010101 011010110 011010111 011011000 011011001 "
    "011011010 011011011 010011000 010011001 010011010 011000 010011011 ";
constexpr std::string_view kBlackWords =
    "0000110111 010 11 10 011 0011 0010 00011 000101 000100 0000100 0000101 0000111 00000100 "
    "00000111 000011000 0000010111 0000011000 0000001000 00001100111 00001101000 00001101100 "
    "00000110111 00000101000 00000010111 00000011000 000011001010 000011001011 000011001100 "
    "000011001101 000001101000 000001101001 000001101010 000001101011 000011010010 000011010011 "
    "000011010100 000011010101 000011010110 000011010111 000001101100 000001101101 000011011010 "
    "000011011011 000001010100 000001010101 000001010110 000001010111 000001100100 000001100101 "
    "000001010010 000001010011 000000100100 000000110111 000000111000 000000100111 000000101000 "
    "000001011000 000001011001 000000101011 000000101100 000001011010 000001100110 000001100111 "
    "0000001111 000011001000 000011001001 000001011011 000000110011 000000110100 000000110101 "
    "0000001101100 0000001101101 0000001001010 0000001001011 0000001001100 0000001001101 "
    "0000001110010 0000001110011 0000001110100 0000001110101 0000001110110 0000001110111 "
    "0000001010010 0000001010011 0000001010100 0000001010101 0000001011010 0000001011011 "
    "0000001100100 0000001100101 ";
// Both colours go on with these, for 1792 to 2560.
constexpr std::string_view kLongMakeUpWords =
    "00000001000 00000001100 00000001101 000000010010 000000010011 000000010100 000000010101 "
    "000000010110 000000010111 000000011100 000000011101 000000011110 000000011111 ";

struct Code {
  uint16_t bits = 0;  // the first is the lowest
  uint16_t length = 0;
};
using CodeTable = std::array<Code, kMakeUpUnit + 2560 / kMakeUpUnit>;

// Rounds down to a multiple of 64: a run of 130 gives index 65, which RunOfIndex turns back into
// 128.
constexpr int MakeUpIndex(int run) { return kMakeUpUnit - 1 + run / kMakeUpUnit; }
constexpr int RunOfIndex(int i) {
  return i < kMakeUpUnit ? i : (i - kMakeUpUnit + 1) * kMakeUpUnit;
}

// A space ends each word, so both lists need one after their last word, or the next list would run
// on into it. "011" becomes bits 6, length 3.
constexpr CodeTable ParseCodes(std::string_view own_words) {
  CodeTable table{};
  size_t i = 0;
  for (std::string_view words : {own_words, kLongMakeUpWords}) {
    for (char c : words) {
      if (c == ' ') {
        ++i;
      } else {
        table[i].bits |= (c - '0') << table[i].length++;
      }
    }
  }
  return table;
}
// By colour: 0 white, 1 black.
constexpr std::array<CodeTable, 2> kCodes = {ParseCodes(kWhiteWords), ParseCodes(kBlackWords)};

// What the next kLongestCode bits begin with. A length of 0 is an EOL, or no code at all.
struct Match {
  // Four bits hold lengths up to 13, and twelve hold runs up to 2560.
  uint16_t length : 4 = 0;
  uint16_t run : 12 = 0;
};
using MatchTable = std::array<Match, 1 << kLongestCode>;

constexpr MatchTable MatchesOf(const CodeTable& codes) {
  MatchTable table{};
  for (size_t i = 0; i < codes.size(); ++i) {
    // Fills each index whose low bits are this code, whatever follows it. The black word "11"
    // takes 3, 7, 11 and so on, 2048 entries in all. No code begins another, so none is
    // overwritten.
    for (size_t bits = codes[i].bits; bits < table.size(); bits += 1 << codes[i].length) {
      table[bits].length = codes[i].length;
      table[bits].run = RunOfIndex(i);
    }
  }
  return table;
}
constexpr std::array<MatchTable, 2> kMatches = {MatchesOf(kCodes[0]), MatchesOf(kCodes[1])};

// A row is worked on 64 pixels at a time, the leftmost in the lowest bit.
constexpr int kWordBits = 64;
constexpr int kRowWords = kFaxWidth / kWordBits;

// Swaps halves, then pairs, then single bits within each byte. Fax rows have the leftmost pixel in
// the top bit, the words here in the lowest; doing it twice restores the word.
constexpr uint64_t MirrorEachByte(uint64_t word) {
  word = (word & 0x0F0F0F0F0F0F0F0F) << 4 | (word >> 4 & 0x0F0F0F0F0F0F0F0F);
  word = (word & 0x3333333333333333) << 2 | (word >> 2 & 0x3333333333333333);
  return (word & 0x5555555555555555) << 1 | (word >> 1 & 0x5555555555555555);
}

// A 1 for each pixel at which the colour changes, and a word to spare.
using Changes = std::array<uint64_t, kRowWords + 1>;

void PaintRow(const Changes& changes, FaxRow& row) {
  uint64_t black_before = 0;
  for (int i = 0; i < kRowWords; ++i) {
    uint64_t black = changes[i];
    // Each pixel becomes the XOR of all changes up to it: marks at 3 and 5 make pixels 3 and 4
    // black.
    for (int shift = 1; shift < kWordBits; shift *= 2) black ^= black << shift;
    black ^= black_before;
    // All ones when the word ends in black, which inverts the next word.
    black_before = -(black >> (kWordBits - 1));
    const uint64_t pixels = MirrorEachByte(~black);
    std::memcpy(&row[i * sizeof pixels], &pixels, sizeof pixels);
  }
}

// The codes of one row. No run costs more than 8 bits for each of its pixels.
class RowCodes {
 public:
  // A run of 64 or more takes a make-up code and then always a short one, even for 0: 130 is 128
  // and 2, 128 is 128 and 0. A row's longest run, 1728, still needs just one make-up code.
  void PutRun(int colour, int run) {
    if (run >= kMakeUpUnit) Put(kCodes[colour][MakeUpIndex(run)]);
    Put(kCodes[colour][run % kMakeUpUnit]);
    // Stores the whole word but counts only its full bytes. The unfinished byte is in place for
    // bytes(), and the next run writes over it.
    std::memcpy(&bytes_[size_], &bits_, sizeof bits_);
    size_ += bit_count_ / 8;
    bits_ >>= bit_count_ & ~7;
    bit_count_ %= 8;
  }
  ConstBytes bytes() const { return {bytes_.data(), size_ + (bit_count_ > 0)}; }
  int spare_bits() const { return (8 - bit_count_) % 8; }

 private:
  void Put(Code code) {
    bits_ |= uint64_t{code.bits} << bit_count_;
    bit_count_ += code.length;
  }

  std::array<uint8_t, kFaxWidth + 2 * sizeof(uint64_t)> bytes_;
  size_t size_ = 0;
  uint64_t bits_ = 0;
  unsigned bit_count_ = 0;
};

}  // namespace

void T4Encoder::EncodeRow(const FaxRow& row, std::vector<uint8_t>& out) {
  constexpr uint8_t kEndOfEol = 0x80;  // seven zeros and the 1
  // The zero bits left in the previous row's last byte count towards the EOL. With 4 spare, 4 + 7
  // makes 11; with 3 a zero byte must go in first. The EOL thus ends on a byte boundary, where the
  // row's codes begin.
  if (spare_bits_ + 7 < kEolZeros) out.push_back(0);
  out.push_back(kEndOfEol);

  RowCodes codes;
  int colour = 0, run_start = 0;
  // The row is taken to follow a white pixel. One that starts black then changes at 0 and gets the
  // white run of 0 that the code requires.
  uint64_t pixel_before = 1;
  for (int i = 0; i < kRowWords; ++i) {
    uint64_t pixels;
    std::memcpy(&pixels, &row[i * sizeof pixels], sizeof pixels);
    pixels = MirrorEachByte(pixels);
    uint64_t changes = pixels ^ (pixels << 1 | pixel_before);
    pixel_before = pixels >> (kWordBits - 1);
    for (; changes != 0; changes &= changes - 1) {
      const int at = i * kWordBits + std::countr_zero(changes);
      codes.PutRun(colour, at - run_start);
      run_start = at;
      colour ^= 1;
    }
  }
  // The last run has no change to end it. A blank row is this run alone.
  codes.PutRun(colour, kFaxWidth - run_start);
  out.insert(out.end(), codes.bytes().begin(), codes.bytes().end());
  spare_bits_ = codes.spare_bits();
}

// False only when no EOL was found, and the row is then white. After a bad code the pixels decoded
// so far are kept and the rest is white.
bool T4Decoder::DecodeRow(ByteReader& input, FaxRow& row, int width) {
  Changes changes{};
  const bool begun = SkipPastEol(input);
  // What follows the row's last run is the next EOL, or the end of the strip.
  const int row_end = std::clamp(width, 0, kFaxWidth);
  int colour = 0, position = 0, run = 0;
  // Runs of 0 do not move `position`, so the codes have to be counted as well.
  for (int codes = 0; begun && position < row_end && codes < kMaxCodesPerRow; ++codes) {
    if (bit_count_ < kLongestCode) Refill(input);
    const Match match = kMatches[colour][bits_ % kMatches[colour].size()];
    // An EOL is left unread for the next row to find. Near the end of the data the missing bits
    // read as 0, so a match longer than what is left is no code.
    if (match.length == 0 || match.length > bit_count_) break;
    bits_ >>= match.length;
    bit_count_ -= match.length;
    run += match.run;
    if (match.run >= kMakeUpUnit) continue;

    position = std::min(position + run, row_end);
    // A run of 0 flips the same bit twice and so leaves no change. A mark at 1728 falls into the
    // spare word, which is not painted.
    changes[position / kWordBits] ^= uint64_t{1} << position % kWordBits;
    colour ^= 1;
    run = 0;
  }
  // A black run that was begun and not coded has no pixels.
  changes[position / kWordBits] ^= uint64_t(colour) << position % kWordBits;
  PaintRow(changes, row);
  return begun;
}

// Tops up to at least 13 bits unless the data ends, and reads nothing from `end_` on. It is called
// with at most 12 bits left, so six more bytes make 60 at most.
void T4Decoder::Refill(ByteReader& input) {
  constexpr size_t kBytesAtOnce = 6;  // with what is left, they fit a word
  do {
    const uint32_t left = input.Tell() < end_ ? end_ - input.Tell() : 0;
    const ConstBytes peeked = left == 0 ? ConstBytes{} : input.Peek();
    const ConstBytes at_hand = peeked.first(std::min<size_t>(peeked.size(), left));
    if (at_hand.empty()) return;
    uint64_t word = at_hand[0];
    size_t count = 1;
    if (at_hand.size() >= sizeof word) {
      std::memcpy(&word, at_hand.data(), sizeof word);
      // Only six bytes are skipped in the input; the other two would be left above `bit_count_`,
      // where zeros are expected, and spoil the next refill.
      word &= (uint64_t{1} << 8 * kBytesAtOnce) - 1;
      count = kBytesAtOnce;
    }
    input.Skip(count);
    bits_ |= (order_ == FillOrder::kLowBitFirst ? word : MirrorEachByte(word)) << bit_count_;
    bit_count_ += 8 * count;
  } while (bit_count_ < kLongestCode);
}

// Drops everything up to the first 1 that follows at least 11 zeros, including what a damaged row
// left behind. Extra zeros before the 1 are accepted.
bool T4Decoder::SkipPastEol(ByteReader& input) {
  int zeros = 0;
  for (int steps = 0; steps < kMaxEolSearchSteps; ++steps) {
    if (bit_count_ == 0) Refill(input);
    if (bit_count_ == 0) break;
    if (bits_ == 0) {
      // Zeros are carried over a refill: 8 here and 3 before the next 1 make an EOL. Counting them
      // in the word itself would give 64, not the bits really held.
      zeros += bit_count_;
      bit_count_ = 0;
      continue;
    }
    const int count = std::countr_zero(bits_);
    bits_ >>= count + 1;
    bit_count_ -= count + 1;
    if (zeros + count >= kEolZeros) return true;
    zeros = 0;
  }
  return false;
}

/*
 * Turns TIFF and PCX images into one-bit pages of fax width, and a page back into a TIFF file.
 * OpenImage chooses the reader by the first bytes. A TIFF is decoded one page at a time, as
 * NextPage is called, while a PCX image is a single page that is decoded in the constructor. Rows
 * are inverted on their way into a bitmap, and PageFile inverts them again before it encodes them.
 */
#include "platform/gfax/page.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/imaging/pcx.h"
#include "platform/imaging/t4.h"
#include "platform/imaging/tiff.h"

namespace gfax {
namespace {

// In a row that is coded 1 is white, and in a bitmap it is ink.
void CopyInverted(ConstBytes from, Bytes to) {
  std::ranges::transform(from, to.begin(), [](uint8_t byte) { return ~byte; });
}

class TiffDocument : public Document {
 public:
  // reader_ is built over the object's own copy of the text, so contents_ has to stay declared
  // before it.
  explicit TiffDocument(std::string_view contents)
      : contents_(contents), reader_(ByteReader::FromMemory(AsBytes(contents_))) {}

  std::optional<Page> NextPage() override {
    const TiffReader::Result result = reader_.NextPage();
    if (result != TiffReader::Result::kPage) {
      // The plain end of the pages leaves the flag as it was: still true if no row was ever read,
      // false after a good page. Other results set it.
      damaged_ = damaged_ || result != TiffReader::Result::kNoMorePages;
      return std::nullopt;
    }
    Page page{Bitmap(kFaxWidth, reader_.page().rows), reader_.page().fine};
    FaxRow row;
    for (int y = 0; y < page.bitmap.height(); ++y) {
      // The first good row clears the flag's initial true. A row that fails sets it again, and the
      // rows already decoded for this page are dropped with it.
      damaged_ = !reader_.ReadRow(row);
      if (damaged_) return std::nullopt;
      CopyInverted(row, page.bitmap.Row(y));
    }
    return page;
  }
  bool damaged() const override { return damaged_; }

 private:
  std::string contents_;
  TiffReader reader_;
  bool damaged_ = true;  // until there has been a page
};

class PcxDocument : public Document {
 public:
  explicit PcxDocument(std::string_view contents) : page_(Decode(AsBytes(contents))) {}

  // The exchange empties page_, so the second call reports the end.
  std::optional<Page> NextPage() override { return std::exchange(page_, std::nullopt); }
  bool damaged() const override { return damaged_; }

 private:
  // Its pixels are those of a fine fax: the header's resolution is often just a screen's size.
  static std::optional<Page> Decode(ConstBytes contents) {
    ByteReader input(ByteReader::FromMemory(contents));
    PcxHeader header;
    if (!input.Read(BytesOf(header))) return std::nullopt;
    const int width = header.width(), height = header.height();
    if (header.bits_per_pixel != 1 || header.planes > 1 || header.bytes_per_line == 0 ||
        width <= 0 || height <= 0) {
      return std::nullopt;
    }
    Page page{Bitmap(kFaxWidth, height), true};
    PcxUnpacker unpacker;
    FaxRow row;
    for (int y = 0; y < height; ++y) {
      if (!unpacker.UnpackRow(input, header.bytes_per_line, row)) return std::nullopt;
      CopyInverted(row, page.bitmap.Row(y));
    }
    page.bitmap.Fill({width, 0, kFaxWidth, height}, false);  // the padding of the rows
    return page;
  }

  std::optional<Page> page_;
  // Worked out once, from page_ as Decode left it, so it must be declared after page_. Handing the
  // page out later does not change it.
  bool damaged_ = !page_;
};

}  // namespace

Page AtResolution(Page page, bool fine) {
  if (page.fine == fine) return page;
  const Bitmap& from = page.bitmap;
  // An odd last row gets a row to itself: 5 fine rows become (5 + 1) / 2 = 3, from rows 0 and 1, 2
  // and 3, and 4 alone.
  Bitmap to(kFaxWidth, fine ? from.height() * 2 : (from.height() + 1) / 2);
  for (int y = 0; y < std::max(from.height(), to.height()); ++y) {
    const Bytes row = to.Row(fine ? y : y / 2);  // of two rows, the ink of both: thin lines stay
    // Rows are merged into what is already there, which relies on a new bitmap being blank.
    std::ranges::transform(from.Row(fine ? y / 2 : y), row, row.begin(), std::bit_or<uint8_t>());
  }
  return {std::move(to), fine};
}

std::vector<uint8_t> PageFile(const Page& page) {
  // The headers hold the size of the coded data, so their room is left free here and filled once
  // the rows are encoded.
  std::vector<uint8_t> file(kTiffHeadersSize);
  T4Encoder encoder;
  FaxRow row;
  for (int y = 0; y < page.bitmap.height(); ++y) {
    CopyInverted(page.bitmap.Row(y), row);
    encoder.EncodeRow(row, file);
  }
  const uint32_t rows = page.bitmap.height(), data_bytes = file.size() - kTiffHeadersSize;
  Store(file, 0, kFaxFileHeader);
  Store(file, sizeof kFaxFileHeader, FaxTiffDirectory({rows, data_bytes, page.fine}));
  return file;
}

std::unique_ptr<Document> OpenImage(std::string_view contents) {
  const ConstBytes bytes = AsBytes(contents);
  if (BeginsLikeTiff(bytes)) return std::make_unique<TiffDocument>(contents);
  const auto pcx = Load<PcxHeader>(bytes);
  // Only these two fields decide. An image that passes here but cannot be decoded still gives a
  // document, one whose damaged() is true, and not null.
  if (pcx.manufacturer == kPcxManufacturer && pcx.encoding == kPcxRunLengthEncoding) {
    return std::make_unique<PcxDocument>(contents);
  }
  return nullptr;
}

}  // namespace gfax

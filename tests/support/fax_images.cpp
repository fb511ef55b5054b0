#include "tests/support/fax_images.h"

#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <random>

#include "platform/imaging/pcx.h"

namespace {

template <Record T>
void Append(std::string& file, const T& record) {
  file += AsText(BytesOf(record));
}

std::optional<Bitmap> PcxPage(ConstBytes file, size_t at) {
  const auto header = Load<PcxHeader>(file, at);
  if (header.manufacturer != kPcxManufacturer) return std::nullopt;
  Bitmap page(header.x_max + 1, header.y_max + 1);
  if (header.bytes_per_line != page.row_bytes()) return std::nullopt;

  at += sizeof header;
  for (int y = 0; y < page.height(); ++y) {
    for (Bytes row = page.Row(y); !row.empty();) {
      if (at >= file.size()) return std::nullopt;
      const size_t count = file[at] >= kPcxRunMark ? file[at++] & kPcxMaxRun : 1;
      if (at >= file.size() || count > row.size()) return std::nullopt;
      std::fill_n(row.begin(), count, ~file[at++]);
      row = row.subspan(count);
    }
  }
  return page;
}

void WriteTiffPage(TIFF* tiff, const Bitmap& page, TiffStyle style) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width());
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height());
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               style.black_is_zero ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_FILLORDER,
               style.high_bit_first ? FILLORDER_MSB2LSB : FILLORDER_LSB2MSB);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
               style.rows_per_strip ? style.rows_per_strip : page.height());
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, double{kFaxXDpi});
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 1.0 * (style.fine ? kFaxFineYDpi : kFaxNormalYDpi));
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  for (int y = 0; y < page.height(); ++y) {
    std::vector<uint8_t> row(page.Row(y).begin(), page.Row(y).end());
    for (uint8_t& pixels : row) pixels ^= style.black_is_zero ? 0xFF : 0;
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
}

bool libtiff_complained = false;

}  // namespace

Bitmap TestPage(int seed, int rows, int width) {
  std::mt19937 random(seed);
  Bitmap page(width, rows);
  for (int y = 0; y < rows; ++y) {
    const int longest = 2 << y % 11;
    bool ink = random() % 2;
    for (int x = 0, run; x < width; x += run, ink = !ink) {
      run = 1 + random() % longest;
      page.Fill({x, y, x + run, y + 1}, ink);
    }
  }
  return page;
}

Bitmap WithRowsDoubled(const Bitmap& page) {
  Bitmap doubled(page.width(), 2 * page.height());
  for (int y = 0; y < doubled.height(); ++y) {
    std::ranges::copy(page.Row(y / 2), doubled.Row(y).begin());
  }
  return doubled;
}

int CountInk(const Bitmap& page) {
  int ink = 0;
  for (uint8_t pixels : page.bytes()) ink += std::popcount(pixels);
  return ink;
}

void PrintTo(const Bitmap& page, std::ostream* out) {
  *out << page.width() << " x " << page.height() << " pixels, " << CountInk(page) << " black";
}

std::string PcxFile(const Bitmap& page) {
  PcxHeader header{};
  header.manufacturer = kPcxManufacturer;
  header.version = 5;
  header.encoding = header.bits_per_pixel = header.planes = 1;
  header.x_max = page.width() - 1;
  header.y_max = page.height() - 1;
  header.bytes_per_line = page.row_bytes();

  std::string file;
  Append(file, header);
  for (int y = 0; y < page.height(); ++y) {
    const ConstBytes row = page.Row(y);
    for (size_t x = 0, count; x < row.size(); x += count) {
      count = 1;
      while (count < kPcxMaxRun && x + count < row.size() && row[x + count] == row[x]) ++count;
      const uint8_t value = ~row[x];
      if (count > 1 || value >= kPcxRunMark) file += kPcxRunMark | count;
      file += value;
    }
  }
  return file;
}

std::string DcxFile(const std::vector<Bitmap>& pages) {
  std::string table, images;
  Append(table, le32(kDcxSignature));
  for (const Bitmap& page : pages) {
    Append(table, le32((pages.size() + 2) * sizeof(le32) + images.size()));
    images += PcxFile(page);
  }
  Append(table, le32(0));
  return table + images;
}

std::vector<Bitmap> DcxPages(std::string_view file) {
  const ConstBytes bytes = AsBytes(file);
  if (Load<le32>(bytes) != kDcxSignature) return {};
  std::vector<Bitmap> pages;
  while (const uint32_t offset = Load<le32>(bytes, (1 + pages.size()) * sizeof(le32))) {
    const std::optional<Bitmap> page = PcxPage(bytes, offset);
    if (!page) return {};
    pages.push_back(*page);
  }
  return pages;
}

std::string TiffFile(const std::vector<Bitmap>& pages, TiffStyle style) {
  const int memory = memfd_create("tiff", 0);
  TIFF* tiff = TIFFFdOpen(dup(memory), "memory", style.big_endian ? "wb" : "wl");
  for (size_t i = 0; i < pages.size(); ++i) {
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<int>(i), static_cast<int>(pages.size()));
    WriteTiffPage(tiff, pages[i], style);
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);

  std::string file(lseek(memory, 0, SEEK_END), '\0');
  file.resize(pread(memory, file.data(), file.size(), 0));
  close(memory);
  return file;
}

std::vector<Bitmap> TiffPages(std::string_view file) {
  const auto note = [](const char*, const char*, va_list) { libtiff_complained = true; };
  TIFFSetErrorHandler(note);
  TIFFSetWarningHandler(note);
  const int memory = memfd_create("tiff", 0);
  libtiff_complained = pwrite(memory, file.data(), file.size(), 0) < 0;
  TIFF* tiff = TIFFFdOpen(memory, "memory", "r");
  if (tiff == nullptr) {
    close(memory);
    return {};
  }

  std::vector<Bitmap> pages;
  do {
    uint32_t width = 0, rows = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &rows);
    Bitmap& page = pages.emplace_back(width, rows);
    for (uint32_t y = 0; y < rows; ++y) TIFFReadScanline(tiff, page.Row(y).data(), y, 0);
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return libtiff_complained ? std::vector<Bitmap>{} : pages;
}

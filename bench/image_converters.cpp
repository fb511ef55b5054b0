// Both image converters, file to file, beside libtiff coding the same pages of dense text.
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

#include "base/format.h"
#include "bench/compare.h"
#include "platform/imaging/outline_font.h"
#include "server/faxdoc/images/dcx_to_tiff.h"
#include "server/faxdoc/images/tiff_to_dcx.h"
#include "tests/support/fax_images.h"
#include "tests/support/test_pc.h"

namespace {

constexpr int kPages = 20;
constexpr int kRuns = 15;
constexpr int kRows = 2156;

// 64 full lines of 78 characters each.
std::vector<Bitmap> DenseTextPages() {
  // The last line starts at row 50 + 63 * 33 = 2129 of 2156, and the last column at 60 + 77 * 20 =
  // 1600 of 1728, so the whole grid starts within the page.
  const auto font = OutlineFont::FromBytes(ReadHostFile(TEXT_FONT));
  bench::Require(font != nullptr, "the font cannot be read");
  const EmSize size = EmOfPoints(12, kFaxXDpi, kFaxFineYDpi);
  // The fixed seed gives the same pages on every run and in both rows of the bench, so their
  // figures can be compared.
  std::mt19937 random(1);
  std::vector<Bitmap> pages(kPages, Bitmap(1728, kRows));
  for (Bitmap& page : pages) {
    for (int cell = 0; cell < 64 * 78; ++cell) {
      // One cell in six is a space on average, and the others are letters from a to z.
      const Glyph& glyph = font->Render(random() % 6 ? 'a' + random() % 26 : ' ', size);
      page.Draw(glyph.bitmap, 60 + cell % 78 * 20 + glyph.left, 50 + cell / 78 * 33 + glyph.top);
    }
  }
  return pages;
}

std::string PageFile(int page) { return Format("PAGE.%03d", page); }

// Runs a conversion that has already been begun. Failure is judged from the last step's result,
// the one that no longer has kStepMore.
void Finish(uint16_t (*step)(uint16_t&, uint16_t&)) {
  uint16_t result, rows_left, pages_left;
  do {
    result = step(rows_left, pages_left);
  } while (result & kStepMore);
  bench::Require(!(result & kStepFailed), "a conversion failed");
}

void EncodeWithLibtiff(const std::string& path, const Bitmap& page) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width());
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height());
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  const ConstBytes pixels = page.bytes();
  // No rows per strip are set, so libtiff keeps the whole page in strip 0. The cast is there
  // because its parameter is not const.
  TIFFWriteEncodedStrip(tiff, 0, const_cast<uint8_t*>(pixels.data()), pixels.size());
  // Closing also writes the TIFF directory, so that is part of the time measured.
  TIFFClose(tiff);
}

void DecodeWithLibtiff(const std::string& path, std::vector<uint8_t>& pixels) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  const tmsize_t size = TIFFReadEncodedStrip(tiff, 0, pixels.data(), pixels.size());
  // An error gives -1 and a short page gives fewer bytes, so the one comparison catches both.
  bench::Require(size == std::ssize(pixels), "libtiff cannot decode a page");
  TIFFClose(tiff);
}

struct Times {
  double ours, libtiff;  // milliseconds a page
};

// In turns, so that a change in the machine's load weighs on both alike.
Times MillisecondsAPage(const std::function<void()>& ours, const std::function<void()>& libtiff) {
  std::vector<double> our_runs, libtiff_runs;
  for (int run = 0; run < kRuns; ++run) {
    our_runs.push_back(bench::Seconds(1, ours).front());
    libtiff_runs.push_back(bench::Seconds(1, libtiff).front());
  }
  // Takes the median run. A run covers all 20 pages, so 0.1 s comes to 5 ms a page.
  const auto per_page = [](std::vector<double> runs) {
    return bench::Percentile(std::move(runs), 50) * 1000 / kPages;
  };
  return {per_page(our_runs), per_page(libtiff_runs)};
}

}  // namespace

BENCH_ROW(DcxToTiff) {
  TestPc pc;
  const std::vector<Bitmap> pages = DenseTextPages();
  pc.Write("IN.DCX", DcxFile(pages));

  const Times times = MillisecondsAPage(
      [] {
        DcxToTiffBegin("IN.DCX", PageFile, kFineResolution);
        Finish(DcxToTiffStep);
      },
      [&] {
        // The LIB names keep these files apart from the converter's PAGE files, which are read
        // back below.
        for (int i = 0; i < kPages; ++i)
          EncodeWithLibtiff(pc.Host(Format("LIB.%03d", i)), pages[i]);
      });
  // Comparing with a vector of one page also proves that the file holds no second page.
  bench::Require(TiffPages(pc.Read(PageFile(kPages - 1))) == std::vector{pages.back()},
                 "the last page differs");
  bench::Report(
      {"DCX to TIFF, dense text", times.ours, times.libtiff, "ms a page", "libtiff encoding", 1});
}

BENCH_ROW(TiffToDcx) {
  TestPc pc;
  const std::vector<Bitmap> pages = DenseTextPages();
  for (int i = 0; i < kPages; ++i) pc.Write(PageFile(i), TiffFile({pages[i]}));

  // Allocated once, outside the timing. The first page's size serves for all, since DenseTextPages
  // makes them equal.
  std::vector<uint8_t> pixels(pages[0].bytes().size());
  const Times times = MillisecondsAPage(
      [] {
        for (int i = 0; i < kPages; ++i) {
          // The first page opens the output and gives the total, and the others are added to it.
          // Finish runs each page to its end before the next is handed over.
          i == 0 ? TiffToDcxBegin(PageFile(i), "OUT.DCX", kPages)
                 : TiffToDcxAddPage(PageFile(i), "OUT.DCX");
          Finish(TiffToDcxStep);
        }
      },
      [&] {
        for (int i = 0; i < kPages; ++i) DecodeWithLibtiff(pc.Host(PageFile(i)), pixels);
      });
  bench::Require(DcxPages(pc.Read("OUT.DCX")) == pages, "the pages differ");
  bench::Report(
      {"TIFF to DCX, dense text", times.ours, times.libtiff, "ms a page", "libtiff decoding", 1});
}

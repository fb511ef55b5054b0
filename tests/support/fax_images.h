// Fax pages for tests, and the contents of the files that hold them. None of it uses the codings
// under test: TIFF goes through libtiff, and PCX is done here in the plainest way.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imaging/bitmap.h"

// Runs of every length and both colours. Each seed gives another picture.
Bitmap TestPage(int seed, int rows = 40, int width = 1728);
// As a page of normal resolution looks in fine.
Bitmap WithRowsDoubled(const Bitmap& page);
int CountInk(const Bitmap& page);
void PrintTo(const Bitmap& page, std::ostream* out);

std::string PcxFile(const Bitmap& page);
std::string DcxFile(const std::vector<Bitmap>& pages);
// Nothing when any part of the file is damaged or missing.
std::vector<Bitmap> DcxPages(std::string_view file);

struct TiffStyle {
  bool fine = true;
  bool big_endian = false;
  bool high_bit_first = false;
  int rows_per_strip = 0;  // 0 is one strip
  bool black_is_zero = false;
};
std::string TiffFile(const std::vector<Bitmap>& pages, TiffStyle style = {});
// Nothing when libtiff has any complaint about the file.
std::vector<Bitmap> TiffPages(std::string_view file);

/*
 * Treats a call as a directory under its number's directory, with a call.txt and numbered page
 * files. PlaceCall() writes one; CallPages() reads one back through NamesIn(), whose sorting puts
 * 001 before 002 and so keeps the pages in order.
 */
#include "tests/support/telephone_line.h"

#include <algorithm>

#include "base/format.h"
#include "tests/support/fax_images.h"
#include "tests/support/test_pc.h"

namespace fs = std::filesystem;

void PlaceCall(const fs::path& number, const std::string& name, std::string_view info,
               const std::vector<std::string>& files, const char* extension) {
  const fs::path draft = number / ("." + name);
  WriteHostFile(draft / "call.txt", info);
  int n = 0;
  for (const std::string& file : files)
    WriteHostFile(draft / Format("%03d.%s", ++n, extension), file);
  // The rename makes the whole call appear at once; until then its name begins with a dot.
  fs::rename(draft, number / name);
}

std::vector<std::string> NamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code missing;
  // With an error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(directory, missing)) {
    names.push_back(entry.path().filename());
  }
  std::ranges::sort(names);
  return names;
}

std::vector<Bitmap> CallPages(const fs::path& call) {
  std::vector<Bitmap> pages;
  for (const std::string& name : NamesIn(call)) {
    if (!name.ends_with(".tif")) continue;
    for (Bitmap& page : TiffPages(ReadHostFile(call / name))) pages.push_back(std::move(page));
  }
  return pages;
}

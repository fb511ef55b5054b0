#include "tests/support/print_jobs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <utility>

#include "tests/support/fax_images.h"
#include "tests/support/test_pc.h"

namespace {

void ForEachInk(const Bitmap& page, const std::function<void(int x, int y)>& visit) {
  for (int y = 0; y < page.height(); ++y) {
    const ConstBytes row = page.Row(y);
    for (int x = FindPixel(row, 0, true); x < page.width(); x = FindPixel(row, x + 1, true)) {
      visit(x, y);
    }
  }
}

}  // namespace

SampleDocument::SampleDocument(std::filesystem::path directory, int pages)
    : directory_(std::move(directory)) {
  const std::vector<std::string> words = {"the",   "office", "sends",    "every",  "page",
                                          "by",    "fax,",   "workflow", "\\(em",  "figures",
                                          "quick", "brown",  "caf\\('e", "1,728.", "\\(lqyes\\(rq"};
  const std::vector<std::string> fonts = {"R", "R", "R", "B", "R", "I", "R", "CR"};
  std::mt19937 random(1);
  // Lines are not filled, so that they break alike whatever a device's widths are.
  std::string source = ".nf\n.po 1i\n.ps 11\n.vs 12\n";
  for (int page = 0; page < pages; ++page) {
    source += page > 0 ? ".bp\n.sp 1i\n" : ".sp 1i\n";
    for (int line = 0; line < 52; ++line) {
      source += ".ft " + fonts[line % fonts.size()] + "\nLine";
      for (int count = 5 + random() % 6; count > 0; --count) {
        source += " " + words[random() % words.size()];
      }
      source += "\n";
    }
  }
  WriteHostFile(directory_ / "sample.roff", source);
  RunCommand("cd '" + directory_.string() + "' && groff -P-pletter sample.roff > sample.ps");
}

std::string SampleDocument::Printed(const std::string& device) const {
  const std::string command =
      device == "lj4" ? "groff -Tlj4 -P-pletter sample.roff > sample.out"
                      : "gs -q -sDEVICE=" + device + " -sPAPERSIZE=letter -o sample.out sample.ps";
  if (RunCommand("cd '" + directory_.string() + "' && " + command).exit_code != 0) return {};
  return ReadHostFile(directory_ / "sample.out");
}

std::vector<Bitmap> SampleDocument::FaxPages() const { return TiffPages(Printed("tiffg3")); }

PixelRect InkBox(const Bitmap& page) {
  PixelRect box{INT_MAX, INT_MAX, 0, 0};
  ForEachInk(page, [&](int x, int y) {
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), y + 1};
  });
  return box.right > 0 ? box : PixelRect{};
}

double InkOverlap(const Bitmap& page, const Bitmap& reference, int cell) {
  std::map<std::pair<int, int>, std::array<int, 2>> cells;
  for (int which : {0, 1}) {
    const Bitmap& bitmap = which ? reference : page;
    const PixelRect box = InkBox(bitmap);
    ForEachInk(bitmap, [&](int x, int y) {
      ++cells[{(x - box.left) / cell, (y - box.top) / cell}][which];
    });
  }
  double shared = 0, all = 0;
  for (const auto& [place, ink] : cells) {
    shared += 2 * std::min(ink[0], ink[1]);
    all += ink[0] + ink[1];
  }
  return all > 0 ? shared / all : 0;
}

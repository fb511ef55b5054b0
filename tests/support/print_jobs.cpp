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

DrawingDocument::DrawingDocument(std::filesystem::path directory, int pages)
    : directory_(std::move(directory)) {
  const std::string page = R"(.TS
box;
c | c | c
l | n | n.
Document	Pages	Sent
_
Report	12	9
Letter	3	3
Invoice	1	0
.TE
.PS
box "queue"
arrow
circle "board"
arrow
ellipse "line"
line dashed right 1i
arc
spline right 1i then up 0.5i then right 0.5i
.PE
.EQ
cost = {pages times rate} over {1 + discount}
.EN
)";
  std::string source = ".po 1i\n";
  for (int i = 0; i < pages; ++i) source += (i > 0 ? ".bp\n" : "") + page;
  WriteHostFile(directory_ / "drawing.ms", source);
  RunCommand("cd '" + directory_.string() +
             "' && groff -t -p -e -ms -P-pletter -Tps drawing.ms > drawing.ps"
             " && groff -t -p -e -ms -P-pletter -Tlj4 drawing.ms > drawing.pcl");
}

std::string DrawingDocument::Pcl() const { return ReadHostFile(directory_ / "drawing.pcl"); }

std::vector<Bitmap> DrawingDocument::FaxPages() const {
  return GhostscriptFax(directory_, ReadHostFile(directory_ / "drawing.ps"));
}

// The frame's plotter units begin at its lower left corner, a quarter inch in and half an inch up;
// scaled, a user unit is a thousandth of an inch. The pen is 0.35 mm, 13.78 user units, wide.
std::string ChartInHpgl() {
  return "\033E\033%0BIN;SP1;SC0,8000,0,10000;"
         "PU1000,6000;RA2000,9000;"
         "FT3,100,45;PU2500,6000;RA3500,8000;EA3500,8000;"
         "FT4,150,0;PU4000,6000;RA5000,7000;EA5000,7000;"
         "FT1;PU5500,6000;RA6500,8500;SP0;PU5750,6250;RA6250,8250;SP1;"
         "PU3000,3000;FT1;WG1500,0,120;FT3,80,135;WG1500,120,150;EW1500,120,150;"
         "FT1;PU5500,3000;CI1000;PA5500,3000;EW1000,270,90;"
         "\033%0A\033E";
}

std::string ChartInPostScript() {
  return R"(%!PS
<< /PageSize [612 792] >> setpagedevice
18 36 translate 0.072 dup scale
13.78 setlinewidth 0 setlinecap 0 setlinejoin
/hatch { % spacing angle: lines through the origin, in the clip
  gsave rotate /s exch def -20000 s 20000 { dup -20000 exch moveto 20000 exch lineto } for
  stroke grestore } def
1000 6000 1000 3000 rectfill
gsave 2500 6000 1000 2000 rectclip 100 45 hatch grestore 2500 6000 1000 2000 rectstroke
gsave 4000 6000 1000 1000 rectclip 150 0 hatch 150 90 hatch grestore 4000 6000 1000 1000 rectstroke
5500 6000 1000 2500 rectfill 1 setgray 5750 6250 500 2000 rectfill 0 setgray
3000 3000 moveto 3000 3000 1500 0 120 arc closepath fill
gsave 3000 3000 moveto 3000 3000 1500 120 270 arc closepath clip 80 135 hatch grestore
3000 3000 moveto 3000 3000 1500 120 270 arc closepath stroke
5500 3000 1000 0 360 arc closepath stroke
5500 3000 moveto 5500 3000 1000 270 360 arc closepath stroke
showpage
)";
}

std::vector<Bitmap> GhostscriptFax(const std::filesystem::path& directory, const std::string& ps) {
  WriteHostFile(directory / "fax.ps", ps);
  RunCommand("cd '" + directory.string() +
             "' && gs -q -sDEVICE=tiffg3 -sPAPERSIZE=letter -o fax.tif fax.ps");
  return TiffPages(ReadHostFile(directory / "fax.tif"));
}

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

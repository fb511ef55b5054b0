// One document as groff and Ghostscript print it, and ways to compare the pages that come of it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/imaging/bitmap.h"

// Letter pages full of text in several faces. Its files are made in `directory`.
class SampleDocument {
 public:
  SampleDocument(std::filesystem::path directory, int pages);

  // `device` is "lj4" for groff's own PCL, which is text; any other is one of Ghostscript's.
  std::string Printed(const std::string& device) const;
  // As Ghostscript renders it for a fax.
  std::vector<Bitmap> FaxPages() const;

 private:
  std::filesystem::path directory_;
};

// A page of drawings as troff draws them: a boxed table, a picture and an equation. Its files are
// made in `directory`.
class DrawingDocument {
 public:
  explicit DrawingDocument(std::filesystem::path directory, int pages = 1);

  // groff's own LaserJet 4 output, which draws in HP-GL/2.
  std::string Pcl() const;
  // As Ghostscript renders groff's PostScript of the same for a fax.
  std::vector<Bitmap> FaxPages() const;

 private:
  std::filesystem::path directory_;
};

// A chart of filled, hatched and shaded bars and wedges, written by hand in HP-GL/2 inside PCL,
// and the same in PostScript.
std::string ChartInHpgl();
std::string ChartInPostScript();
// Ghostscript's fax pages of a PostScript file.
std::vector<Bitmap> GhostscriptFax(const std::filesystem::path& directory, const std::string& ps);

// The smallest rectangle that holds all ink; all zero when there is none.
PixelRect InkBox(const Bitmap& page);

// How much of the ink lies in the same places once `page` is moved so that the two pages' ink
// begins at the same corner: from 0 to 1, comparing squares of `cell` pixels.
double InkOverlap(const Bitmap& page, const Bitmap& reference, int cell);

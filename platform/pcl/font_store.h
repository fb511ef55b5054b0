// All the fonts that a job can choose from, and the choice among them.
#pragma once

#include <memory>
#include <string_view>

#include "platform/pcl/downloads.h"
#include "platform/pcl/soft_font.h"
#include "platform/pcl/typefaces.h"
#include "platform/pcl/width_table.h"

namespace pcl {

class FontStore {
 public:
  FontStore(std::string_view typeface_directory, WidthTable widths, Progress& progress);

  Downloads<SoftFont>& downloads() { return downloads_; }
  Typefaces& typefaces() { return typefaces_; }
  // Never null.
  std::shared_ptr<Font> Select(const FontRequest& request);

 private:
  std::shared_ptr<SoftFont> NearestDownload(const FontRequest& request);

  Progress& progress_;
  Typefaces typefaces_;
  WidthTable widths_;
  Downloads<SoftFont> downloads_;
};

}  // namespace pcl

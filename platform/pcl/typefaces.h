// The installed faces, found through the typeface index and read when they are first needed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imaging/outline_font.h"
#include "platform/pcl/typeface_index.h"
#include "platform/pcl/typeface_library.h"

namespace pcl {

class Typefaces {
 public:
  explicit Typefaces(std::string_view directory);

  // The nearest face that can be read; null when there is none at all.
  OutlineFont* Find(Family family, bool bold, bool italic);

 private:
  struct Face {
    std::string path;
    FaceData data;
    bool bold, italic;
    std::unique_ptr<OutlineFont> outlines;
  };
  static std::unique_ptr<OutlineFont> ReadOutlines(const Face& face);

  std::vector<Face> faces_;
};

}  // namespace pcl

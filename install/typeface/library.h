// What the installer reads of a typeface library: its faces, their names and their styles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "install/typeface/results.h"
#include "platform/pcl/typeface_index.h"

struct LibraryFace {
  pcl::FaceEntry entry;  // all but its path
  std::string name;
};

struct Library {
  TypefaceResult result = TypefaceResult::kOk;
  std::vector<LibraryFace> faces;
  uint32_t file_size = 0;
};

Library ParseLibrary(std::string_view path, size_t most_faces);

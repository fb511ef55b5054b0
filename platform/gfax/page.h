// Fax pages, and the documents that a board makes them from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imaging/bitmap.h"

namespace gfax {

struct Page {
  Bitmap bitmap;  // kFaxWidth wide
  bool fine;
};

// The same picture with twice as many rows, or half as many.
Page AtResolution(Page page, bool fine);

// The page as a TIFF class F file.
std::vector<uint8_t> PageFile(const Page& page);

class Document {
 public:
  virtual ~Document() = default;
  // Nothing at the end, or where the document is damaged.
  virtual std::optional<Page> NextPage() = 0;
  virtual bool damaged() const { return false; }
};

// A TIFF or PCX image, known by its first bytes. Null when it is neither.
std::unique_ptr<Document> OpenImage(std::string_view contents);

}  // namespace gfax

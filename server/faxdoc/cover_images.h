// The images that a cover page or a summary sheet includes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/core/server_limits.h"

enum class ImageFormat { kOther = -1, kTiff = 0, kPcx = 1, kDcx = 2 };
// By the file's first bytes; kOther too when it cannot be read.
ImageFormat ImageKind(std::string_view path);

// The last row of a PCX image less its first, or -1 for any other file.
int PcxHeight(std::string_view path);

// The event's image: a library file, or else its own, whatever `name` says. Nothing when the
// library has no such file.
std::optional<std::string> CoverImagePath(EventId e, std::string_view name);

// The path to give to the driver: that of a TIFF copy of the event's own, when one can be made.
std::string CoverImageInclude(EventId e, const std::string& path);

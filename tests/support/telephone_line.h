// The telephone line from the outside: calls as a gateway would write and read them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imaging/bitmap.h"

// `number` is a number's directory. The files become 001, 002, ... with that extension.
void PlaceCall(const std::filesystem::path& number, const std::string& name, std::string_view info,
               const std::vector<std::string>& files, const char* extension = "tif");

// Everything in a directory, hidden or not, in name order; nothing when it is missing.
std::vector<std::string> NamesIn(const std::filesystem::path& directory);

// The pages of a call, as libtiff reads them.
std::vector<Bitmap> CallPages(const std::filesystem::path& call);

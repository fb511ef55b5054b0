// What a host directory holds, by upper-case name. Inside the PC layer only.
#pragma once

#include <map>
#include <string>

namespace dos {

struct ListedName {
  std::string host_name;
  bool directory;
};
using Listing = std::map<std::string, ListedName, std::less<>>;

// Empty for a directory that cannot be read; valid until the next call. A large directory is read
// once and then kept up to date, so that a name which is not there costs no scan either.
const Listing& ListDirectory(const std::string& host_directory);

void ForgetListings();

}  // namespace dos

// From a DOS path to the host's file. Inside the PC layer only.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// Takes the drives from the PC's directory, and chooses the current directory.
void MountDrives(const std::string& pc_directory);

// A name in a directory that exists.
struct Place {
  std::string full;  // the DOS path
  std::string host;
  mode_t mode;  // 0 when there is nothing of that name

  bool exists() const { return mode != 0; }
  bool is_file() const { return S_ISREG(mode); }
  bool is_directory() const { return S_ISDIR(mode); }
  bool read_only() const { return exists() && !(mode & S_IWUSR); }
  bool is_root() const { return full.ends_with('\\'); }
};

// Nothing, with the error recorded, for a bad path, a device or a missing directory.
std::optional<Place> Locate(std::string_view path);
// The same, and for a name that is not there.
std::optional<Place> LocateExisting(std::string_view path);

enum class Device { kNone, kPrinter, kNowhere };
Device DeviceNamed(std::string_view path);

}  // namespace dos

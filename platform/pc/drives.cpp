/*
 * Turns DOS paths into host files under pc_root, where an entry named by a single letter is a
 * drive. FullPath makes a path absolute and upper case from current_drive and current_dirs; Locate
 * then refuses device names, and LocateFull finds the spelling that the host uses. MountDrives has
 * to run first, because it sets the root that host paths are built on. After that the current
 * drive and directories change only in ChangeDir, which stores none that it has not found on the
 * host.
 */
#include "platform/pc/drives.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

#include "base/text.h"
#include "platform/pc/host_errors.h"
#include "platform/pc/listing.h"

namespace dos {
namespace {

constexpr size_t kMaxPathLength = 260;
constexpr size_t kRootLength = 3;  // "C:\"
constexpr char kDefaultDrive = 'C';
constexpr char kLowestLastDrive = 'E';

std::string pc_root;
char current_drive = kDefaultDrive;
// An entry never ends in a backslash; ".." in FullPath relies on that when it cuts at the last
// one.
std::array<std::string, 26> current_dirs;  // by drive: "" or "\A\B"

bool AllowedInName(char c) {
  // Compared unsigned, so that bytes from 0x80 up do not count as control characters where char is
  // signed.
  return static_cast<uint8_t>(c) >= ' ' &&
         std::string_view("*?\"<>|:").find(c) == std::string::npos;
}

std::string PlainHostPath(std::string_view full) {
  // "C:\A\B" becomes pc_root + "/C/A/B", and "C:\" becomes pc_root + "/C".
  std::string host = pc_root + '/' + full[0];
  if (full.size() > kRootLength) host += full.substr(kRootLength - 1);
  // Starts behind pc_root, so that a backslash in the host's own directory name is kept.
  std::replace(host.begin() + pc_root.size(), host.end(), '\\', '/');
  return host;
}

// 0 when there is nothing there, nothing after a critical error.
std::optional<mode_t> ModeOf(const std::string& host, std::string_view full) {
  for (struct stat status;;) {
    if (stat(host.c_str(), &status) == 0) return status.st_mode;
    // Zero can mean "not there" because the mode of anything that exists has type bits set.
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    if (!RetryAfter(errno, pc::FileOp::kOpen, full)) return std::nullopt;
  }
}

// A drive whose link leads nowhere has no disk in it.
bool RetryMissingDrive(const std::string& host, std::string_view full) {
  struct stat status;
  // lstat looks at the link itself: without any entry for the drive there is nothing to retry.
  if (lstat(host.c_str(), &status) != 0) return Fail(Error::kPathNotFound);
  return RetryAfter(ENOMEDIUM, pc::FileOp::kOpen, full);
}

std::optional<Place> LocateFull(const std::string& full) {
  std::string host = PlainHostPath(full);
  std::optional<mode_t> mode = ModeOf(host, full);
  // A root leaves this loop with a real mode or with nothing, which is what ends the recursion
  // below.
  while (mode == 0 && full.size() == kRootLength) {
    mode = RetryMissingDrive(host, full) ? ModeOf(host, full) : std::nullopt;
  }
  if (!mode) return std::nullopt;
  if (*mode != 0) return Place{full, host, *mode};

  // Not there in upper case: the name, or a directory on the way, may be spelt otherwise.
  const size_t cut = full.rfind('\\');
  // "C:\A\B" is cut at 4 and asks for "C:\A"; that is cut at 2, and the max keeps the backslash of
  // "C:\".
  const auto parent = LocateFull(full.substr(0, std::max(cut, kRootLength)));
  if (!parent) return std::nullopt;
  if (!parent->is_directory()) return FailWithNothing(Error::kPathNotFound);
  const std::string name = full.substr(cut + 1);
  const Listing& names = ListDirectory(parent->host);
  const auto found = names.find(name);
  // The host path joins the parent's real spelling and the upper-case name, so a file created from
  // this Place lands in the directory that exists.
  if (found == names.end()) return Place{full, parent->host + '/' + name, 0};
  host = parent->host + '/' + found->second.host_name;
  mode = ModeOf(host, full);
  return mode ? std::optional(Place{full, host, *mode}) : std::nullopt;
}

// The DOS path of a canonical host path, if that lies on a drive.
std::optional<std::string> PathOnDrive(const std::string& host) {
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::error_code error;
    std::string root = std::filesystem::canonical(pc_root + '/' + drive, error);
    // The slash keeps a drive at "/pc/C" from matching "/pc/CD/X".
    if (!root.ends_with('/')) root += '/';
    // After an error root is just "/", which every absolute path starts with, so the error has to
    // count too.
    if (error || !host.starts_with(root)) continue;
    if (auto path = FullPath(std::string{drive, ':', '\\'} + host.substr(root.size()))) return path;
  }
  return std::nullopt;
}

bool StartInHostDirectory() {
  std::error_code error;
  // The added slash lets a directory that is itself the root of a drive match.
  const auto here = PathOnDrive(std::filesystem::current_path(error).string() + '/');
  return here && ChangeDir(*here);
}

// 3 GiB, or 3,221,225,472 bytes, is reported as 2,147,483,647.
int32_t Saturated(uint64_t bytes) {
  return std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max());
}

uint32_t SaturatedKb(uint64_t bytes) {
  return std::min<uint64_t>(bytes / 1024, std::numeric_limits<uint32_t>::max());
}

}  // namespace

void MountDrives(const std::string& pc_directory) {
  pc_root = pc_directory;
  current_drive = kDefaultDrive;
  current_dirs = {};
  ForgetListings();
  // If this fails as well, the reset above leaves the root of C: current.
  if (!StartInHostDirectory()) ChangeDir("C:\\TALVEX");
}

// With "\A\B" current on C:, "..\x.txt" gives "C:\A\X.TXT". Records no error; Locate does that for
// its callers.
std::optional<std::string> FullPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathLength) return std::nullopt;
  char drive = current_drive;
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) {
    drive = ToUpper(path[0]);
    path.remove_prefix(2);
  }
  const bool rooted = path.starts_with('\\') || path.starts_with('/');
  // "D:X" starts from the current directory of D:, whichever drive is current.
  std::string below = rooted ? "" : current_dirs[drive - 'A'];
  for (std::string_view name : Tokens(path, "\\/")) {
    if (name == ".") continue;
    if (name == "..") {
      if (below.empty()) return std::nullopt;
      below.erase(below.rfind('\\'));
      continue;
    }
    // "X.TXT. " means "X.TXT". The tests for "." and ".." come first, since trimming would leave
    // nothing of them.
    name = TrimRight(name, ". ");
    if (name.empty() || !std::ranges::all_of(name, AllowedInName)) return std::nullopt;
    below += '\\';
    below += ToUpper(name);
  }
  return std::string{drive, ':'} + (below.empty() ? "\\" : below);
}

Device DeviceNamed(std::string_view path) {
  // With the colon left on, the search for the last separator would find an empty name.
  if (path.size() > 2 && path.ends_with(':')) path.remove_suffix(1);  // "LPT1:"
  std::string_view name = path.substr(path.find_last_of("\\/:") + 1);
  // Directory and extension do not count: "C:\A\LPT1.TXT" is the printer.
  name = TrimRight(name.substr(0, name.find('.')));
  const auto named = [&](std::string_view device) { return EqualsNoCase(name, device); };
  if (named("PRN") || named("LPT1")) return Device::kPrinter;
  static constexpr std::string_view kOthers[] = {"NUL",  "CON",  "AUX",  "COM1", "COM2",
                                                 "COM3", "COM4", "LPT2", "LPT3", "CLOCK$"};
  return std::ranges::any_of(kOthers, named) ? Device::kNowhere : Device::kNone;
}

bool IsDeviceName(std::string_view path) { return DeviceNamed(path) != Device::kNone; }

std::optional<Place> Locate(std::string_view path) {
  const auto full = FullPath(path);
  if (!full) return FailWithNothing(Error::kPathNotFound);
  if (IsDeviceName(*full)) return FailWithNothing(Error::kAccessDenied);
  return LocateFull(*full);
}

std::optional<Place> LocateExisting(std::string_view path) {
  auto place = Locate(path);
  // A missing directory has already failed in Locate with kPathNotFound; here only the last name
  // is missing.
  if (place && !place->exists()) return FailWithNothing(Error::kFileNotFound);
  return place;
}

std::optional<std::string> HostPath(std::string_view path) {
  const auto place = Locate(path);
  return place ? std::optional(place->host) : std::nullopt;
}

// The dereference holds because "." adds no name that FullPath could refuse.
std::string CurrentDir() { return *FullPath("."); }

bool ChangeDir(std::string_view path) {
  const auto place = Locate(path);
  if (!place || !place->is_directory()) return Fail(Error::kPathNotFound);
  // Drive and directory change together, and only after every check, so a failed call leaves both
  // as they were.
  current_drive = place->full[0];
  current_dirs[current_drive - 'A'] = place->is_root() ? "" : place->full.substr(kRootLength - 1);
  return true;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // Nothing goes after a colon: "C:" and "X" give "C:X", which stays relative to that drive's
  // current directory.
  if (!path.empty() && !path.ends_with('\\') && !path.ends_with(':')) path += '\\';
  return path += name;
}

std::optional<DiskSpace> GetDiskSpace(char drive_letter) {
  struct statvfs disk;
  if (!IsLetter(drive_letter) ||
      statvfs((pc_root + '/' + ToUpper(drive_letter)).c_str(), &disk) != 0) {
    return FailWithNothing(Error::kInvalidDrive);
  }
  // f_bavail counts blocks of f_frsize bytes; widening first keeps the product from overflowing 32
  // bits.
  const uint64_t free = pc::FreeSpaceOverride ? std::max<int64_t>(*pc::FreeSpaceOverride, 0)
                                              : uint64_t{disk.f_bavail} * disk.f_frsize;
  const uint64_t total = uint64_t{disk.f_blocks} * disk.f_frsize;
  return DiskSpace{Saturated(free), Saturated(total), SaturatedKb(free), SaturatedKb(total)};
}

// Searches down from Z: and stops at E: at the lowest. lstat also counts a drive whose link leads
// nowhere.
char LastDrive() {
  char drive = 'Z';
  struct stat status;
  while (drive > kLowestLastDrive && lstat((pc_root + '/' + drive).c_str(), &status) != 0) --drive;
  return drive;
}

std::optional<std::string> OwnProgramPath() {
  std::error_code error;
  return PathOnDrive(std::filesystem::canonical("/proc/self/exe", error));
}

}  // namespace dos

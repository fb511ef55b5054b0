// The attachment library: the look-up of names that workstations send.
#include <algorithm>

#include "platform/pc/host.h"
#include "server/core/config/server_config.h"
#include "server/core/events/control_file.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/requests/session.h"
#include "server/core/startup/options.h"

namespace {

// Key lse. Any other value looks up as kRelativeName does.
enum LookUp : uint8_t { kBaseNameOnly = 0, kRelativeName = 1, kAsGivenFirst = 2 };

// In the server directory. In a name, "#" is a digit and a final "*" is any rest.
constexpr std::string_view kPrivateInServerDir[] = {
    "GRP##\\*",   "BOARD##\\*", "DELETED\\*", "TALVEX.CF*", "TALVEX.TSK",
    "TALVEX.BAK", "TALVEX.TRF", "TALVEX.LCK", "QUEUE.*",    "PHONE.B##"};
constexpr std::string_view kPrivateWorkingFiles[] = {"TALVEX.TRF", "PHONE.B##", "DOCLIST.B##"};

bool Matches(std::string_view name, std::string_view shape) {
  if (shape.ends_with('*')) {
    shape.remove_suffix(1);
    name = name.substr(0, shape.size());
  }
  return std::ranges::equal(
      name, shape, [](char c, char wanted) { return wanted == '#' ? IsDigit(c) : c == wanted; });
}

// What follows the directory in a full path; nothing when the path lies elsewhere.
std::optional<std::string_view> PathBelow(std::string_view directory, std::string_view full) {
  const auto root = dos::FullPath(directory);
  if (!root) return std::nullopt;
  const std::string prefix = dos::JoinPath(*root, "");
  if (!full.starts_with(prefix)) return std::nullopt;
  return full.substr(prefix.size());
}

bool IsOneOf(std::string_view full, std::string_view directory,
             std::span<const std::string_view> shapes) {
  const auto name = PathBelow(directory, full);
  return name && std::ranges::any_of(shapes, [&](auto shape) { return Matches(*name, shape); });
}

// Ours with their journals, and the billing system's with its options.
bool IsTable(std::string_view full) {
  return std::ranges::any_of(std::array{&Config.dbu, &Config.dba, &Config.dbp}, [&](auto* place) {
    const auto name = PathBelow(place->empty() ? ServerDir : *place, full);
    return name && BaseName(*name) == *name &&
           (name->find(".DB") != name->npos || *name == "VALOPT.PRM");
  });
}

// An archive that is the server directory itself, or above it, does not close the whole library:
// then only what is named like an archived file, with digits, is private.
bool IsArchived(std::string_view full) {
  const auto name = PathBelow(Config.arc, full);
  if (!name) return false;
  return !PathBelow(Config.arc, ServerDir) || Matches(BaseName(*name), "########.*");
}

bool IsPrivate(std::string_view full) {
  const auto driver_dir = pc::GetEnv("GFAX");  // received faxes wait there
  return IsOneOf(full, ServerDir, kPrivateInServerDir) ||
         IsOneOf(full, Config.vdi, kPrivateWorkingFiles) || IsTable(full) || IsArchived(full) ||
         full == dos::FullPath(Config.erl) || full == dos::FullPath(Config.prf) ||
         (driver_dir && PathBelow(*driver_dir, full) && !PathBelow(*driver_dir, ServerDir));
}

bool MayHave(std::string_view path, uint16_t rights) {
  const auto full = dos::FullPath(path);
  return full && dos::IsFile(*full) && ((rights & kRightPrivateLibrary) || !IsPrivate(*full));
}

}  // namespace

std::optional<std::string> FindAttachFile(std::string_view name, std::string_view directories,
                                          uint16_t rights) {
  if (Config.lse == kAsGivenFirst && MayHave(name, rights)) return std::string(name);

  const bool has_drive = name.size() >= 2 && name[1] == ':';
  if (Config.lse == kBaseNameOnly || has_drive) name = BaseName(name);
  if (name.starts_with('\\') || name.starts_with('/')) return std::nullopt;

  for (std::string_view directory : Tokens(directories, ";")) {
    const std::string path = dos::JoinPath(directory, name);
    const auto full = dos::FullPath(path);
    if (full && PathBelow(directory, *full) && MayHave(path, rights)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> FindLibraryFile(std::string_view name, uint16_t rights) {
  if (NamesLibraryFile(name)) name.remove_prefix(1);
  if (auto path = FindAttachFile(name, Config.lib, rights)) return path;
  if (rights & kRightPrivateLibrary) return FindAttachFile(name, Config.dlp, rights);
  return std::nullopt;
}

bool FindAndCopy(std::string_view to, std::string_view name, uint16_t rights) {
  const auto path = FindLibraryFile(name, rights);
  return path && CopyFile(to, *path);
}

/*
 * Finds a driver file by its kind and name. The kind picks an environment variable from kSearches,
 * whose directory is joined to the name, and Examine() tells what is at that path. The queue file
 * goes the same way, under the name kept in `queue_name`.
 */
#include "platform/gfax/locations.h"

#include <iterator>
#include <optional>

#include "base/text.h"
#include "platform/pc/dos.h"
#include "platform/pc/host.h"

namespace gfax {
namespace {

struct Search {
  const char* variable;
  bool current_dir_first;
};
// In the order of the kinds, beginning with kQueueFileKind.
constexpr Search kSearches[] = {
    {"GFAXQ", false}, {"GFAXU", false}, {"GFAXS", true}, {"GFAXR", true},
    {"GFAXL", true},  {"GFAXC", true},  {"GFAXG", true},
};
// A kind may have this added once or twice.
constexpr int kKindSeries = 100;

std::string queue_name = "gfax.$qu";

std::string DirectoryOf(const char* variable) {
  return std::string(TrimRight(pc::GetEnv(variable).value_or("")));
}

Location Examine(std::string_view name) {
  const std::optional<std::string> path = dos::FullPath(name);
  if (!path) return {kNotFound};
  if (dos::IsFile(*path)) return {kFound, *path};
  if (dos::Exists(*path)) return {kNotRegularFile, *path};
  // The file is missing, but its directory exists: for "C:\FAX\A.TIF" that is "C:\FAX\".
  if (dos::IsDirectory(path->substr(0, path->rfind('\\') + 1))) return {kNotInDirectory, *path};
  return {kNotFound};
}

}  // namespace

Location FindFile(int kind, std::string_view name) {
  // Kinds 3, 103 and 203 all give index 2, GFAXS; 100 gives -1 and is unknown, as is 303.
  const int index = kind % kKindSeries - kQueueFileKind;
  if (kind >= 3 * kKindSeries || index < 0 || index >= std::ssize(kSearches)) return {kUnknownKind};
  const Search& search = kSearches[index];

  if (name.find_first_of(":\\/") != name.npos) return Examine(name);
  if (search.current_dir_first && dos::IsFile(name)) return Examine(name);

  std::string directory = DirectoryOf(search.variable);
  if (directory.empty()) directory = DriverDir();
  if (directory.empty()) return {kVariableNotSet};
  return Examine(dos::JoinPath(directory, name));
}

// A queue file that is yet to be made still has a path if its directory exists; otherwise the path
// may be empty.
std::string QueuePath() { return FindFile(kQueueFileKind, queue_name).path; }
void SetQueueName(std::string_view name) { queue_name = name; }

std::string DriverDir() { return DirectoryOf("GFAX"); }

}  // namespace gfax

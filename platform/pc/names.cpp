// The DOS calls that work on names: attributes, deleting, renaming, directories and the search.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/text.h"
#include "platform/pc/drives.h"
#include "platform/pc/host_errors.h"
#include "platform/pc/listing.h"

namespace dos {
namespace {

using pc::FileOp;

// A "*" takes the rest of its part of the name, and a "?" one character or the part's end.
bool PartMatches(std::string_view pattern, std::string_view part) {
  // Running past the end of the part is allowed under a "?" only: "A?" matches "A" and "AB", while
  // "AB" does not match "A".
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (pattern[i] != '?' && (i >= part.size() || part[i] != pattern[i])) return false;
  }
  // Without a "*", a part longer than its pattern fails: "ABC" against "A?" compares 3 with 2.
  return part.size() <= pattern.size();
}

std::string_view Stem(std::string_view name) { return name.substr(0, name.find('.')); }

// The added 1 steps over the dot. The minimum covers a name without one, as substr() throws beyond
// the end: "README" gives min(7, 6) and so an empty extension.
std::string_view Extension(std::string_view name) {
  return name.substr(std::min(Stem(name).size() + 1, name.size()));
}

std::vector<std::string> Find(std::string_view pattern, bool directories) {
  // With no separator, find_last_of() returns npos, and adding 1 wraps it to 0: the whole pattern
  // is then the mask and "." the directory. "C:*.TXT" gives a cut of 2, so "C:" and "*.TXT".
  const size_t cut = pattern.find_last_of("\\/:") + 1;
  const auto directory = Locate(cut ? pattern.substr(0, cut) : ".");
  if (!directory) return {};
  const std::string mask = ToUpper(pattern.substr(cut));
  // The fixed start of the stem narrows the walk below: "AB*.TXT" gives "AB". A wildcard found
  // only in the extension lies past the stem, and substr() then keeps the whole stem.
  const std::string_view prefix = Stem(mask).substr(0, mask.find_first_of("*?"));

  std::vector<std::string> found;
  const Listing& names = ListDirectory(directory->host);
  // The listing is sorted by name, so the names with this prefix stand together and the first one
  // without it ends the search.
  for (auto i = names.lower_bound(prefix); i != names.end() && i->first.starts_with(prefix); ++i) {
    // Stem and extension are matched apart, so "*.*" also finds names without an extension, while
    // "*" alone finds nothing but those.
    if (i->second.directory == directories && PartMatches(Stem(mask), Stem(i->first)) &&
        PartMatches(Extension(mask), Extension(i->first))) {
      found.push_back(i->first);
    }
  }
  return found;
}

bool Move(std::string_view from, std::string_view to, bool may_replace) {
  const auto source = LocateExisting(from);
  const auto target = source ? Locate(to) : std::nullopt;
  if (!target) return false;
  if (source->full[0] != target->full[0]) return Fail(Error::kNotSameDevice);
  // The host's rename() silently replaces an existing target, so this test has to come first.
  // Rename() refuses any target that exists, Replace() only a read-only one.
  const bool in_the_way = may_replace ? target->read_only() : target->exists();
  if (in_the_way || source->is_root()) return Fail(Error::kAccessDenied);
  return Attempt(FileOp::kRename, target->full,
                 [&] { return std::rename(source->host.c_str(), target->host.c_str()); }) == 0;
}

bool ChangeMode(const Place& place, mode_t mode) {
  // Only permission bits may reach chmod(), so the mask drops the file type. Each failure goes to
  // RetryAfter(), which decides between another attempt and giving up.
  while (chmod(place.host.c_str(), mode & ALLPERMS) != 0) {
    if (!RetryAfter(errno, FileOp::kWrite, place.full)) return false;
  }
  return true;
}

}  // namespace

Version GetVersion() { return {5, 0}; }

bool Exists(std::string_view path) { return LocateExisting(path).has_value(); }

bool IsFile(std::string_view path) {
  const auto place = LocateExisting(path);
  return place && place->is_file();
}

bool IsDirectory(std::string_view path) {
  const auto place = LocateExisting(path);
  return place && place->is_directory();
}

std::optional<uint8_t> GetAttributes(std::string_view path) {
  const auto place = LocateExisting(path);
  if (!place) return std::nullopt;
  // A writable plain file gives 0, which callers must tell apart from the empty result for a path
  // that was not found.
  return (place->read_only() ? kReadOnly : 0) | (place->is_directory() ? kDirectory : 0);
}

bool SetAttributes(std::string_view path, uint8_t attributes) {
  const auto place = LocateExisting(path);
  if (!place) return false;
  if (!place->is_file()) return Fail(Error::kAccessDenied);
  // The read-only bit is the only one looked at; other bits in the argument are ignored without an
  // error.
  const bool read_only = attributes & kReadOnly;
  if (read_only == place->read_only()) return true;
  // Setting the attribute takes write permission from everyone, but clearing it gives it back to
  // the owner alone: 0664 becomes 0444 and then 0644.
  return ChangeMode(
      *place, read_only ? place->mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : place->mode | S_IWUSR);
}

bool Delete(std::string_view path) {
  const auto place = LocateExisting(path);
  if (!place) return false;
  // unlink() asks for write permission on the directory, not on the file, so the host itself would
  // let a read-only file go.
  if (!place->is_file() || place->read_only()) return Fail(Error::kAccessDenied);
  return Attempt(FileOp::kDelete, place->full, [&] { return unlink(place->host.c_str()); }) == 0;
}

bool Rename(std::string_view from, std::string_view to) { return Move(from, to, false); }

bool Replace(std::string_view from, std::string_view to) { return Move(from, to, true); }

bool MakeDir(std::string_view path) {
  const auto place = Locate(path);
  if (!place) return false;
  if (place->exists()) return Fail(Error::kAccessDenied);
  return Attempt(FileOp::kMakeDir, place->full,
                 [&] { return mkdir(place->host.c_str(), S_IRWXU); }) == 0;
}

bool RemoveDir(std::string_view path) {
  const auto place = Locate(path);
  if (!place || !place->is_directory()) return Fail(Error::kPathNotFound);
  // The host can remove a directory that is in use as the current one, so that case is refused
  // here.
  if (place->is_root() || place->full == CurrentDir()) return Fail(Error::kAccessDenied);
  return Attempt(FileOp::kRemoveDir, place->full, [&] { return rmdir(place->host.c_str()); }) == 0;
}

bool CommitName(std::string_view path) {
  const auto place = Locate(path);
  if (!place) return false;
  // A new or changed name is stored in the directory that holds it, so the last part of the path
  // is cut off and the directory is synced instead of the file.
  const std::string directory = place->host.substr(0, place->host.rfind('/'));
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(Error::kAccessDenied);
  // Some file systems cannot commit a directory, and need not.
  const int result = Attempt(FileOp::kCommit, place->full,
                             [&] { return fsync(fd) == 0 || errno == EINVAL ? 0 : -1; });
  close(fd);
  return result == 0;
}

std::vector<std::string> FindFiles(std::string_view pattern) { return Find(pattern, false); }

std::vector<std::string> FindDirectories(std::string_view pattern) { return Find(pattern, true); }

bool MarkExecutable(std::string_view path) {
  const auto place = LocateExisting(path);
  // A file that its owner may already execute is left alone, without a chmod().
  return place && place->is_file() &&
         ((place->mode & S_IXUSR) || ChangeMode(*place, place->mode | S_IXUSR));
}

// Runs a program and waits for it to end. An empty result means that it was not started; otherwise
// the result is its exit code, or -1 if a signal killed it.
std::optional<int> Execute(const std::vector<std::string>& arguments) {
  if (arguments.empty() || !MarkExecutable(arguments[0])) return std::nullopt;
  const auto program = HostPath(arguments[0]);
  const auto directory = HostPath(".");
  if (!program || !directory) return std::nullopt;
  std::vector<char*> argv;
  // The pointers borrow the caller's strings, which stay alive throughout the call. The child sees
  // the first word as it was given, although the host path is what gets started.
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in the host directory that stands for the DOS current one, without moving
  // this process there.
  posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());
  pid_t child;
  // posix_spawn() returns its error number directly instead of setting errno.
  const int error = posix_spawn(&child, program->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return FailWithNothing(Error::kAccessDenied);

  int status = 0;
  // A signal can interrupt the wait. Without another try, status would still be 0 and read as a
  // successful exit.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dos

/*
 * Reads host directories into maps by upper-case name, and keeps the large ones under an inotify
 * watch. ListDirectory() first applies the changes that have arrived, then answers from the kept
 * listing if it is still there, and otherwise scans. `kept` and `watch_of` describe the same
 * directories from two sides and have to change together. A change that cannot be applied to a
 * single name makes the listing be forgotten, and the next call scans again.
 */
#include "platform/pc/listing.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/text.h"

namespace dos {
namespace {

constexpr size_t kWorthKeeping = 48;  // names
constexpr size_t kMostKept = 256;     // directories

struct Kept {
  std::string path;
  Listing names;
  uint64_t last_used;
};

int notify_fd = -1;
std::map<int, Kept> kept;  // by watch descriptor
std::map<std::string, int> watch_of;
// Serves as a clock: the smallest last_used marks the directory to give up first.
uint64_t uses = 0;

void AddName(Listing& names, const std::string& directory, const std::string& name, int type) {
  // Some file systems do not tell the type, and a link counts as what it points to. A link to
  // nothing is left out.
  if (type == DT_UNKNOWN || type == DT_LNK) {
    struct stat status;
    if (stat((directory + "/" + name).c_str(), &status) != 0) return;
    type = IFTODT(status.st_mode);
  }
  if (type != DT_REG && type != DT_DIR) return;
  // Of names that differ only in case, the one that sorts first counts: upper case if it is there.
  const auto [place, added] = names.try_emplace(ToUpper(name), ListedName{name, type == DT_DIR});
  // An equal name also replaces the entry, so that a later event for it refreshes the type.
  if (!added && name <= place->second.host_name) place->second = {name, type == DT_DIR};
}

Listing Scan(const std::string& directory) {
  Listing names;
  DIR* const stream = opendir(directory.c_str());
  if (!stream) return names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") AddName(names, directory, name, entry->d_type);
  }
  closedir(stream);
  return names;
}

void Forget(int watch) {
  inotify_rm_watch(notify_fd, watch);
  // The path is needed from `kept`, so this entry goes first.
  watch_of.erase(kept.at(watch).path);
  kept.erase(watch);
}

void Apply(const inotify_event& change) {
  const auto found = kept.find(change.wd);
  // Events of a directory already forgotten may still be in the queue.
  if (found == kept.end()) return;
  Kept& directory = found->second;
  const std::string name = change.len ? change.name : "";
  // Anything but our own kind of name is rare, and may hide another: read the directory again.
  if (name.empty() || name != ToUpper(name)) return Forget(change.wd);
  if (change.mask & (IN_DELETE | IN_MOVED_FROM)) {
    directory.names.erase(name);
  } else {
    AddName(directory.names, directory.path, name, DT_UNKNOWN);
  }
}

void CatchUp() {
  alignas(inotify_event) char changes[8192];
  // The descriptor does not block: read() fails once the queue is empty, and that ends the loop.
  for (ssize_t size; (size = read(notify_fd, changes, sizeof changes)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto& change = *reinterpret_cast<const inotify_event*>(changes + at);
      // Events were lost, so every kept listing may be stale. The descriptor is closed by this, so
      // the loop must not go on.
      if (change.mask & IN_Q_OVERFLOW) return ForgetListings();
      Apply(change);
      at += sizeof change + change.len;
    }
  }
}

// Null when the host has no watch to spare.
const Listing* Keep(const std::string& directory) {
  // A forked child shares the parent's event queue, and by reading it would take events away from
  // the parent.
  [[maybe_unused]] static const int children_start_afresh =
      pthread_atfork(nullptr, nullptr, ForgetListings);
  if (notify_fd < 0) notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (kept.size() >= kMostKept) {
    Forget(std::ranges::min_element(kept, {}, [](auto& k) { return k.second.last_used; })->first);
  }
  const int watch = inotify_add_watch(notify_fd, directory.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVE | IN_MOVE_SELF);
  // The host gives the same descriptor for a directory reached by another path. It stays kept
  // under its first path only, and the caller uses its own scan.
  if (watch < 0 || kept.contains(watch)) return nullptr;
  watch_of[directory] = watch;
  // Read again now that it is watched, so that no change falls between the two.
  return &(kept[watch] = {directory, Scan(directory), ++uses}).names;
}

}  // namespace

const Listing& ListDirectory(const std::string& host_directory) {
  // Catching up may forget this very directory, so the lookup comes after it.
  if (watch_of.contains(host_directory)) CatchUp();
  if (const auto found = watch_of.find(host_directory); found != watch_of.end()) {
    Kept& directory = kept.at(found->second);
    directory.last_used = ++uses;
    return directory.names;
  }
  static Listing scanned;
  scanned = Scan(host_directory);
  const Listing* watched = scanned.size() >= kWorthKeeping ? Keep(host_directory) : nullptr;
  return watched ? *watched : scanned;
}

void ForgetListings() {
  // Closing the descriptor ends all its watches; the next Keep() opens a new one.
  if (notify_fd >= 0) close(notify_fd);
  notify_fd = -1;
  kept.clear();
  watch_of.clear();
}

}  // namespace dos

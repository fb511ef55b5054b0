#include "tests/fuzz/support/snapshot.h"

#include <vector>

#include "tests/support/test_pc.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// No write leaves a file with this time, so it tells that there was none.
const fs::file_time_type kUntouched = fs::file_time_type::clock::now() - std::chrono::hours(1);

}  // namespace

Snapshot::Snapshot(fs::path root) : root_(std::move(root)) {
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    entries_[entry] = entry.is_directory() ? std::nullopt : std::optional(ReadHostFile(entry));
  }
}

void Snapshot::Restore() const {
  std::vector<fs::path> changed;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const auto known = entries_.find(entry);
    const bool same =
        known != entries_.end() &&
        (known->second ? entry.last_write_time() == kUntouched : entry.is_directory());
    if (!same) changed.push_back(entry);
  }
  for (const fs::path& path : changed) fs::remove_all(path);

  for (const auto& [path, contents] : entries_) {
    if (fs::exists(path)) continue;
    if (contents) {
      WriteHostFile(path, *contents);
      fs::last_write_time(path, kUntouched);
    } else {
      fs::create_directory(path);
    }
  }
}

}  // namespace fuzz

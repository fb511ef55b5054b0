// What a job has stored in the printer under numbers of its own choosing: its fonts, its macros or
// its patterns. Whoever is using one keeps it alive, even after the job has deleted it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "platform/pcl/progress.h"

namespace pcl {

// In the order in which the font control command numbers them.
enum class DownloadControl {
  kDeleteAll,
  kDeleteTemporary,
  kDelete,
  kDeleteCharacter,
  kMakeTemporary,
  kMakePermanent,
};

template <typename T>
class Downloads {
 public:
  struct Entry {
    std::shared_ptr<T> item;
    size_t size = 0;
    bool permanent = false;
  };

  explicit Downloads(Progress& progress) : progress_(progress) {}

  const std::map<int, Entry>& entries() const { return entries_; }
  std::shared_ptr<T> Find(int id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.item;
  }

  void Put(int id, std::shared_ptr<T> item) {
    Control(DownloadControl::kDelete, id);
    entries_[id].item = std::move(item);
    Charge(id, kEntryCost);
  }

  // Counts memory that an item has come to need, and fails the job that needs too much.
  void Charge(int id, size_t bytes) {
    entries_[id].size += bytes;
    total_ += bytes;
    if (total_ > kLimit) progress_.Fail(Error::kTooComplex);
  }

  void Control(DownloadControl control, int id = 0) {
    using enum DownloadControl;
    const bool all = control == kDeleteAll || control == kDeleteTemporary;
    auto [entry, end] =
        all ? std::pair{entries_.begin(), entries_.end()} : entries_.equal_range(id);
    if (all) progress_.Work(entries_.size() / 16);

    while (entry != end) {
      bool& permanent = entry->second.permanent;
      if (control == kMakeTemporary || control == kMakePermanent) {
        permanent = control == kMakePermanent;
      }
      if (control == kDeleteAll || control == kDelete || (all && !permanent)) {
        total_ -= entry->second.size;
        entry = entries_.erase(entry);
      } else {
        ++entry;
      }
    }
  }

 private:
  static constexpr size_t kLimit = 6 * 1024 * 1024;
  static constexpr size_t kEntryCost = 512;

  Progress& progress_;
  std::map<int, Entry> entries_;
  size_t total_ = 0;
};

}  // namespace pcl

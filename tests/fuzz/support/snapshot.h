// The files of a PC at one moment, to be put back before each input.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fuzz {

class Snapshot {
 public:
  explicit Snapshot(std::filesystem::path root);

  void Restore() const;

 private:
  std::filesystem::path root_;
  std::map<std::filesystem::path, std::optional<std::string>> entries_;  // nothing: a directory
};

}  // namespace fuzz

// The installer's view of TALVEX.CFG: the keys that it sets or carries over, and the other lines,
// which it writes back behind them. No value is cut to any length.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "install/settings.h"

class ConfigFile {
 public:
  static constexpr size_t kMaxUnknownLines = 200;
  enum class Reading { kDone, kCannotOpen, kTooManyUnknown };

  // What the file holds takes the place of what was there.
  Reading ReadCfgFile(std::string_view path);
  // The keys that depend on the transport are computed here. False leaves the old file whole.
  bool WriteCfgFile(const Settings& settings) const;

  void SetCfgValue(std::string_view key, std::string_view text);
  // For a key that nothing has given, the installer's own value, or nothing.
  std::string Value(std::string_view key) const;

  PrinterSettings Printer() const;
  // Of a new installation: the directories and the answers of the screens.
  void StoreSettings(const Settings& settings);
  // Of an upgrade: where the installed server has its tables and typefaces.
  void DirsFromConfig(Settings& settings) const;

 private:
  bool KeepUnknownLine(const std::string& line);
  void ComputeKeys(const Settings& settings);

  std::map<std::string, std::string, std::less<>> values_;  // as they will be written
  std::vector<std::string> unknown_lines_;                  // with their line ends
};

#include "install/directories.h"

#include <algorithm>

#include "base/text.h"
#include "install/display.h"

namespace {

constexpr int32_t kRecommendedSpace = 15'000'000;
constexpr int32_t kLeastSpace = 5'000'000;

}  // namespace

bool CheckInstallSpace(char drive) {
  const auto space = dos::GetDiskSpace(drive);
  if (!space) {
    ShowMessage(text::kNoSuchDrive, {drive});
    return false;
  }
  const int32_t free = space->free;
  if (free >= kRecommendedSpace) return true;
  if (free >= kLeastSpace) {
    return AskYesNo(Text(text::kLittleSpace, {free, kRecommendedSpace}), ui::Answers::kYesOrNo);
  }
  ShowMessage(text::kNoSpace);
  return false;
}

bool MakeDirTree(std::string_view path) {
  if (dos::IsDirectory(path)) return true;
  std::string level(path.substr(0, 2));
  bool made = true;
  for (std::string_view name : Tokens(path.substr(level.size()), "\\")) {
    level.append("\\").append(name);
    const bool writable = dos::GetAttributes(level) == dos::kDirectory;
    if (writable || dos::MakeDir(level)) continue;
    ShowMessage(text::kCannotMakeDir, {level});
    made = false;
  }
  return made;
}

bool MakeInstallDirs(const Settings& settings) {
  const std::string directories[] = {settings.install_dir,  settings.phone_dir,
                                     settings.user_dir,     settings.audit_dir,
                                     settings.typeface_dir, settings.soft_font_dir()};
  return std::ranges::all_of(directories, MakeDirTree);
}

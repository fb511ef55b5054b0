#include "install/settings.h"

#include "base/text.h"
#include "install/typeface/typeface_installer.h"
#include "platform/pc/dos.h"

std::string Settings::Installed(std::string_view name) const {
  return dos::JoinPath(install_dir, name);
}

void Settings::SetInstallDir(std::string_view path) {
  install_dir = ToUpper(path);
  user_dir = phone_dir = audit_dir = Installed("DB");
  typeface_dir = kDefaultTypefaceDir;
  typeface_dir[0] = path[0];
}

std::string UsableDirectory(std::string_view typed) {
  typed = Trim(typed);
  std::string full = dos::FullPath(typed).value_or("");
  // A blank ends a path in the script, and a ";" in the server's lists of directories.
  if (full.empty() || full.find_first_of(" ;") != full.npos) return {};
  if (typed.find(':') == 1) full[0] = typed[0];
  return full;
}

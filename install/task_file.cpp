#include "install/task_file.h"

#include "base/format.h"
#include "base/text.h"
#include "install/display.h"
#include "platform/pc/file.h"

namespace {

constexpr char kNoPassword[] = " ";

bool AppendLine(const std::string& path, const std::string& line) {
  std::optional<std::string> text = dos::Exists(path) ? dos::ReadTextFile(path) : "";
  if (!text) return false;
  if (!text->empty() && !text->ends_with('\n')) *text += '\n';
  return dos::WriteTextFile(path, *text + line + '\n');
}

}  // namespace

bool FitsTaskLine(std::string_view field) {
  return field.empty() || (field.find(';') == field.npos && !Trim(field).empty());
}

void WriteTaskFile(const Settings& settings) {
  // The server renames the file once it has run it, so one that is there holds tasks that the
  // operator or an earlier installation left for the next start, and an upgrade keeps them.
  const Administrator& admin = settings.admin;
  if (settings.upgrade || admin.name.empty()) return;
  const std::string path = settings.Installed("TALVEX.TSK");
  // Every right that the screen offers goes through, "Submit big faxes" too: the server gives the
  // user what the line says.
  const std::string line =
      Format("AUS=%s;%s;%d", ToUpper(admin.name).c_str(),
             admin.password.empty() ? kNoPassword : admin.password.c_str(), admin.rights);
  if (!AppendLine(path, line)) ShowMessage(text::kCannotWriteTasks);
}

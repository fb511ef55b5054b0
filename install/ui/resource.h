// The program's texts and help texts, from a resource block in a file of its own or behind the
// program's image. The sources are in dist/texts/; the build makes the block from them, and from
// each a header that names its texts: ResString(text::kOk).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "install/resources/kq_format.h"
#include "install/ui/screen.h"
#include "platform/pc/dos.h"

namespace ui {

// The highest of these that the search met is the exit code when it finds nothing.
enum ResError {
  kResCannotOpen = 1,
  kResNoBlock = 2,
  kResOtherGroup = 5,
  kResOtherType = 6,
  kResOtherId = 7,
  kResBadTables = 8,
};

struct ResourceQuery {
  std::string program_path;  // a DOS path; it may be only a name
  std::string file_name{};   // to look for in place of the program's name
  uint16_t group = 0;        // 0: any
  uint16_t type = kq::kStringTableType;
  uint16_t lowest_id = 100, highest_id = 109;
};

// Looks for NAME.RSC and DRUMO.RSC in the current and then the program's directory, then behind
// NAME.EXE there, and last behind the running program, which need not lie on a drive. When all of
// that fails it ends the program with a message.
// `status_screen` becomes the status screen, and its last row is blanked.
void LoadResource(Screen& status_screen, const ResourceQuery& query);
void FreeResource();

// A number outside the table ends the program as a damaged file does.
std::string_view ResString(int section, int index);
inline std::string_view ResString(kq::TextId id) { return ResString(id.section, id.index); }

struct HelpText {
  enum Status { kFound, kNotFound, kUnreadable, kNoHelp } status;
  dos::Handle file = dos::kNoHandle;  // at the start of the text
  uint16_t length = 0;
};
HelpText FindHelpText(int help_id);

}  // namespace ui

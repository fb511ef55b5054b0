#include "install/editor/help_viewer.h"

#include "dist/texts/library.h"
#include "install/ui/resource.h"

namespace ui {
namespace {

constexpr int kHelpColumns = 42, kHelpRows = 14;
constexpr uint8_t kHelpAttr = 0x0F;

kq::TextId Excuse(HelpText::Status status) {
  if (status == HelpText::kNotFound) return text::kHelpNotFound;
  return status == HelpText::kUnreadable ? text::kHelpUnreadable : text::kHelpFileMissing;
}

}  // namespace

HelpViewer::HelpViewer(const Screen& parent)
    : Editor(CentredFrame(parent, kHelpColumns, kHelpRows), kHelpAttr,
             ResString(text::kHelpTitle)) {
  SetEditorMode(EditorMode::kHelpView).SetWordWrap(true);
}

Code HelpViewer::ShowHelpText(int help_id) {
  const HelpText help = FindHelpText(help_id);
  if (help.status == HelpText::kFound) {
    return SetReadLimit(help.length).EditorViewFd(help.file, /*close=*/false);
  }
  Write(ResString(Excuse(help.status))).Write("\n\r").Write(ResString(text::kPressAnyKey));
  CursorOff();
  return KbdRead();
}

void ShowHelp(const Screen& parent, int help_id) { HelpViewer(parent).ShowHelpText(help_id); }

}  // namespace ui

// The window in which F1 shows a help text of the loaded resource block.
#pragma once

#include "install/editor/editor.h"

namespace ui {

class HelpViewer : public Editor {
 public:
  explicit HelpViewer(const Screen& parent);

  // Shows the text, or why it cannot, and returns the key that ended that.
  Code ShowHelpText(int help_id);

 protected:
  void ShowStatus() override { MoveThumbs(); }
  void Help() override {}
};

// A program passes this to SetHelpViewer(), so that F1 works in its dialogs.
void ShowHelp(const Screen& parent, int help_id);

}  // namespace ui

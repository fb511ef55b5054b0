/*
 * Builds one installer screen in a window that the caller owns, runs it as a dialog and wipes it
 * again. The constructor writes the text, the Add methods place controls that share its help id,
 * and Run returns the answer. The destructor clears the window for the next Form.
 */
#include "install/form.h"

#include "base/text.h"
#include "dist/texts/library.h"
#include "install/ui/dialog.h"
#include "install/ui/style.h"

Form::Form(ui::Screen& window, int col, int row, kq::TextId text)
    : window_(window), help_id_(text.section) {
  window_.esc_ends_dialog = true;
  WriteLines(window_, col, row, Text(text));
}

Form::~Form() {
  ui::DestroyControls(window_);
  window_.Clear();
  ui::ShowStatusLine({});
}

ui::Control& Form::Add(int col, int row, ui::ControlType type, kq::TextId hint,
                       std::string_view caption) {
  ui::Control& control = ui::AddLabeledControl(window_, col, row, type, caption,
                                               ui::UiStyle.control_attr, ui::UiStyle.focus_attr);
  control.default_help_id = help_id_;
  return control.SetHint(Text(hint));
}

ui::Control& Form::AddGroup(int col, int row, ui::ControlType type, ui::Code first_code,
                            std::string_view choices, kq::TextId hint, std::string_view caption) {
  ui::Control& group = Add(col, row, type, hint, caption);
  // The items get consecutive codes: three lines from 517 on become 517, 518 and 519. Callers turn
  // a code back into a choice by subtracting the first.
  for (std::string_view choice : Fields(choices, '\n')) group.AddItem(first_code++, choice);
  return group;
}

Form& Form::AddButton(int col, ui::Code code, kq::TextId text, kq::TextId hint, int row) {
  Add(col, row, ui::ControlType::kPushButton, hint).AddItem(code, Text(text));
  return *this;
}

Form& Form::AddOkAndCancel(kq::TextId ok_hint, kq::TextId cancel_hint) {
  return AddButton(25, kbd::kEnter, text::kOk, ok_hint)
      .AddButton(38, kbd::kEsc, text::kCancel, cancel_hint);
}

ui::Code Form::Run(ui::Code start_code) {
  const ui::Code ending = ui::RunDialog(window_, start_code);
  // A dialog that ends with code 0 counts as Esc, so that callers need one test for every refusal.
  return ending == 0 ? kbd::kEsc : ending;
}

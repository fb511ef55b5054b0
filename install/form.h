// One screen of the installer: the texts and controls that fill the main window while it lives.
#pragma once

#include <string>
#include <string_view>

#include "install/display.h"
#include "install/ui/control.h"

class Form {
 public:
  // `text` is written from `row` on. Its section names the screen's help text.
  Form(ui::Screen& window, int col, int row, kq::TextId text);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  ~Form();

  ui::Control& Add(int col, int row, ui::ControlType type, kq::TextId hint,
                   std::string_view caption = {});
  // A group of the lines of `choices`, with codes from `first_code` up.
  ui::Control& AddGroup(int col, int row, ui::ControlType type, ui::Code first_code,
                        std::string_view choices, kq::TextId hint, std::string_view caption = {});

  // On the bottom row, unless another is given.
  Form& AddButton(int col, ui::Code code, kq::TextId text, kq::TextId hint, int row = kBottomRow);
  Form& AddOkAndCancel(kq::TextId ok_hint, kq::TextId cancel_hint);
  Form& AddOkAndCancel(kq::TextId hint = text::kEscGoesBackHint) {
    return AddOkAndCancel(hint, hint);
  }

  // What ended the dialog; kbd::kEsc for every way of leaving it unanswered.
  ui::Code Run(ui::Code start_code = 0);
  bool Accepted(ui::Code start_code = 0) { return Run(start_code) != kbd::kEsc; }

 private:
  static constexpr int kBottomRow = 12;  // the buttons' shadows take the last

  ui::Screen& window_;
  int help_id_;
};

// The two questions that every program asks, each in a window centred on `parent`. They leave the
// status line blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "install/ui/screen.h"

namespace ui {

enum class Answers { kYesOrNo, kOkOrCancel };

// The question starts on the second row, after a blank, and may hold LF CR.
bool AskYesNo(const Screen& parent, uint8_t attr, std::string_view question, Answers answers);

struct InputRequest {
  std::string_view title{};  // on the first row
  std::string_view label{};  // in front of the field
  int max_length = 79;
  bool hidden = false;
  int help_id = 0;  // of F1 in the field; 0: that of the password box, which came first
};

// Edits `text`. False after Esc or CANCEL, which leave it as it was.
bool InputBox(const Screen& parent, uint8_t attr, const InputRequest& request, std::string& text);

}  // namespace ui

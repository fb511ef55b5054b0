#include "install/critical_error.h"

#include <utility>

#include "base/text.h"
#include "install/display.h"
#include "install/ui/dialog.h"

namespace {

using dos::CriticalError;

constexpr int kTextColumn = 2;
constexpr int kExplanationRow = 7;

dos::CriticalHandler previous_handler = nullptr;
CriticalError last_error{};
bool error_pending = false;

dos::CriticalAction RecordCritErr(const CriticalError& error) {
  last_error = error;
  error_pending = true;
  return dos::CriticalAction::kIgnore;
}

// Returns the answer that it suggests.
CritErrAnswer Explain(ui::Screen& box) {
  const char drive = 'A' + LowByte(last_error.flags_and_drive);
  const uint8_t code = LowByte(last_error.code);
  const auto say = [&](CritErrAnswer answer, kq::TextId id, TextValues values = {}) {
    WriteLines(box, kTextColumn, kExplanationRow, Text(id, values));
    return answer;
  };

  if (last_error.flags_and_drive & CriticalError::kNotDisk)
    return say(kAbort, text::kNotADiskError);
  if (code == CriticalError::kWriteProtected) return say(kRetry, text::kWriteProtected, {drive});
  if (code == CriticalError::kGeneralFailure) return say(kRetry, text::kGeneralFailure, {drive});
  const auto names = Fields(ui::ResString(text::kErrorNames), '\n');
  if (code < names.size() && !names[code].empty()) {
    return say(kAbort, text::kNamedError, {drive, std::string(names[code])});
  }
  box.PutCells(10, kExplanationRow + 1, Text(text::kReportingDrive, {drive}), MessageAttr);
  return say(kRetry, text::kNotReady);
}

}  // namespace

void HookCritErr() { previous_handler = dos::SetCriticalHandler(RecordCritErr); }

void UnhookCritErr() { dos::SetCriticalHandler(previous_handler); }

bool TakeCritErr() { return std::exchange(error_pending, false); }

CritErrAnswer CritErrDialog() {
  ui::Window box(ui::CentredFrame(*ui::StatusScreen(), 50, 17), WindowAttr,
                 Text(text::kCritErrTitle));
  WriteLines(box.SetAttr(MessageAttr), kCentred, 0, Text(text::kCritErrHeader));
  WriteLines(box.SetAttr(WindowAttr), kTextColumn, 1, Text(text::kCritErrPreamble));
  const CritErrAnswer suggested = Explain(box);

  const int row = box.Height() - 1;
  ui::AddButton(box, 5, row, kAbort, Text(text::kAbortButton), Text(text::kAbortHint));
  ui::AddButton(box, 20, row, kRetry, Text(text::kRetryButton), Text(text::kRetryHint));
  ui::AddButton(box, 35, row, kIgnore, Text(text::kIgnoreButton), Text(text::kIgnoreHint));
  box.esc_ends_dialog = true;
  ui::Code ending;
  do {
    ending = ui::RunDialog(box, suggested);
    if (ending == kbd::kEsc) ending = kIgnore;
  } while (ending < kAbort || ending > kIgnore);
  ui::ShowStatusLine({});
  return static_cast<CritErrAnswer>(ending);
}

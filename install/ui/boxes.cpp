/*
 * Asks the user a question in a box and waits for the answer. Both functions build a window, add
 * buttons whose codes are Enter and Esc, let RunDialog work until a code ends it, and blank the
 * status line. The window is a local object, so it lasts no longer than the call.
 */
#include "install/ui/boxes.h"

#include "dist/texts/library.h"
#include "install/ui/dialog.h"
#include "install/ui/resource.h"
#include "install/ui/style.h"

namespace ui {
namespace {

// Insert takes an item's code as its help id when the control has no default, so this is also the
// help shown for a request whose help_id is 0.
constexpr Code kInputItem = 546;

}  // namespace

bool AskYesNo(const Screen& parent, uint8_t attr, std::string_view question, Answers answers) {
  Window box(CentredFrame(parent, 50, 10), attr);
  box.GotoXY(1, 1).Write(question);
  // This changes the captions only; the codes are Enter and Esc in both cases.
  const bool yes_or_no = answers == Answers::kYesOrNo;
  AddButton(box, 9, box.Height() - 2, kbd::kEnter, ResString(yes_or_no ? text::kYes : text::kOk),
            ResString(text::kAcceptHint));
  AddButton(box, 32, box.Height() - 2, kbd::kEsc, ResString(yes_or_no ? text::kNo : text::kCancel),
            ResString(text::kRejectHint));
  // Only a button answers: PgUp and PgDn end a dialog too, and must not count as YES.
  Code ending;
  do {
    ending = RunDialog(box);
  } while (ending != kbd::kEnter && ending != kbd::kEsc);
  ShowStatusLine({});
  return ending == kbd::kEnter;
}

bool InputBox(const Screen& parent, uint8_t attr, const InputRequest& request, std::string& text) {
  Window box(CentredFrame(parent, 48, 8), attr);
  box.Put(request.title);
  // The field edits a copy, so that Esc leaves the caller's text alone.
  std::string edited = text;
  Control& field = AddControl(box, 1, box.Height() - 3, ControlType::kInputField,
                              UiStyle.control_attr, UiStyle.focus_attr);
  // Must be set before AddItem, which copies it into the item.
  field.default_help_id = request.help_id;
  // Label and field share 44 cells of the 48 in the frame: a label of 10 characters leaves 34 for
  // the field. Longer texts are held up to max_length.
  field.AddItem(kInputItem, request.label)
      .SetEditBuffer(edited)
      .SetHidden(request.hidden)
      .SetEditSize(44 - request.label.size(), request.max_length);
  AddButton(box, 12, box.Height() - 1, kbd::kEnter, ResString(text::kOk),
            ResString(text::kAcceptChangesHint));
  AddButton(box, 25, box.Height() - 1, kbd::kEsc, ResString(text::kCancel),
            ResString(text::kGoBackHint));
  // Here every ending but Esc accepts, unlike in AskYesNo.
  const bool accepted = RunDialog(box) != kbd::kEsc;
  ShowStatusLine({});
  if (accepted) text = edited;
  return accepted;
}

}  // namespace ui

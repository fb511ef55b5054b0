// The editor's messages and questions, and the searches that ask them.
#include <algorithm>
#include <array>

#include "dist/texts/library.h"
#include "install/editor/button_codes.h"
#include "install/editor/editor.h"
#include "install/ui/boxes.h"
#include "install/ui/dialog.h"
#include "install/ui/resource.h"

namespace ui {
namespace {

// Shows the editor's messages and questions in boxes and runs its find and replace searches.
// EditorFind and EditorReplace ask for the texts, note the kind of search in `replacing` and go on
// to SearchOnce. SearchOnce takes its texts and its kind from the shared state, so calling it
// again repeats the last search, whichever editor began it.
constexpr uint8_t kMessageAttr = 0x70;

// All editors share these, and each box starts with what was entered last.
std::string find_text, replace_find_text, replacement;
bool replacing = false;

struct Answer {
  Code code;
  kq::TextId caption;
  std::string_view hint{};
};

Code AskOneOfThree(const Screen& parent, std::string_view question,
                   const std::array<Answer, 3>& answers) {
  Window box(CentredFrame(parent, 45, 7), parent.BaseAttr());
  // The three buttons start at columns 4, 16 and 28, so a caption has to fit its 12 columns.
  box.Manip('c').Write(question);
  int column = 4;
  for (const Answer& answer : answers) {
    AddButton(box, column, 3, answer.code, ResString(answer.caption), answer.hint);
    column += 12;
  }
  return RunDialog(box);
}

}  // namespace

void Editor::ShowError(std::string_view message) {
  // The box grows with the message and nothing wraps it: 20 characters make a box 25 columns wide.
  Window box(CentredFrame(*this, message.size() + 5, 5), kMessageAttr);
  box.GotoXY(0, 1).Manip('c').Write(message);
  CursorOff();
  KbdRead();
}

bool Editor::Confirm(std::string_view question) {
  return AskYesNo(*this, BaseAttr(), question, Answers::kYesOrNo);
}

bool Editor::Ask(std::string_view title, std::string_view label, int help_id, std::string& answer) {
  return InputBox(*this, BaseAttr(), {.title = title, .label = label, .help_id = help_id}, answer);
}

Code Editor::AskSaveChanges() {
  return AskOneOfThree(*this, ResString(text::kSaveChanges),
                       {{{kbd::kEnter, text::kYes, ResString(text::kAcceptHint)},
                         {kThirdAnswer, text::kNo, ResString(text::kRejectHint)},
                         {kbd::kEsc, text::kCancel, ResString(text::kGoBackHint)}}});
}

Code Editor::AskReplace() {
  // The text, the status and the cursor are brought up to date first, so that the user sees the
  // hit that the question is about.
  RedrawText();
  ShowStatus();
  PlaceCursor();
  return AskOneOfThree(
      *this, "Replace?",
      {{{kbd::kEnter, text::kYes}, {kbd::kEsc, text::kNo}, {kThirdAnswer, text::kAll}}});
}

void Editor::EditorFind() {
  if (!Ask("", " Find: ", kFindHelp, find_text)) return;
  replacing = false;
  SearchOnce();
}

void Editor::EditorReplace() {
  if (!Ask("", " Replace: Find: ", kReplaceHelp, replace_find_text)) return;
  if (!Ask("", " Replace: Change to:  ", kReplaceHelp, replacement)) return;
  // Set after both prompts, so that giving up at either one keeps the kind of the last search.
  replacing = true;
  SearchOnce();
}

void Editor::SearchOnce() {
  const std::string& wanted = replacing ? replace_find_text : find_text;
  if (wanted.empty()) return;
  int from = buffer_.column() + 1;  // so that the last hit is not found again
  bool all = false;
  while (buffer_.Find(wanted, from)) {
    // The last search may have been another editor's.
    if (!replacing || !editing()) return;
    const Code answer = all ? kThirdAnswer : AskReplace();
    // Once the answer is All, it stays so, and the later hits are replaced without a question. Yes
    // replaces one hit and leaves the loop; any other ending returns with the cursor on the hit.
    all = answer == kThirdAnswer;
    if (!all && answer != kbd::kEnter) return;
    from = buffer_.Replace(wanted.size(), replacement);
    if (!all) break;
  }
  buffer_.GoTo(buffer_.line(), from);
}

}  // namespace ui

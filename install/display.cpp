#include "install/display.h"

#include "base/text.h"
#include "dist/texts/library.h"
#include "install/ui/dialog.h"
#include "install/ui/style.h"

namespace {

struct ColourSet {
  uint8_t window, control, focus, message, hot_key, disabled, selected_field, caption;
};
constexpr ColourSet kColourSet{0x1F, 0x70, 0x7F, 0x4F, 0x1F, 0x78, 0x2F, 0x1F};
constexpr ColourSet kMonochromeSet{0x7F, 0x0F, 0x70, 0x4F, 0x4F, 0x70, 0x0F, 0x70};

}  // namespace

void SelectColours(Colours colours) {
  const ColourSet& set = colours == Colours::kColour ? kColourSet : kMonochromeSet;
  WindowAttr = set.window;
  MessageAttr = set.message;
  ui::UiStyle.control_attr = set.control;
  ui::UiStyle.focus_attr = set.focus;
  ui::UiStyle.hot_attr = set.hot_key;
  ui::UiStyle.disabled_attr = set.disabled;
  ui::UiStyle.selected_field_attr = set.selected_field;
  ui::UiStyle.caption_attr = ui::UiStyle.focused_caption_attr = set.caption;
}

std::string Text(kq::TextId id, TextValues values) {
  std::string_view rest = ui::ResString(id);
  std::string text;
  for (const TextValue& value : values) {
    const size_t start = rest.find('%');
    const size_t last = rest.find_first_of("cds", start);
    if (last == rest.npos) break;
    text.append(rest.substr(0, start)).append(value.text);
    rest.remove_prefix(last + 1);
  }
  return text.append(rest);
}

void WriteLines(ui::Screen& window, int col, int row, std::string_view text) {
  for (std::string_view line : Fields(text, '\n')) {
    const int start = col == kCentred ? (window.Width() + 1 - std::ssize(line)) / 2 : col;
    window.PutCells(start, row++, line, window.attr());
  }
}

void ShowMessage(std::string_view message) {
  ui::Window box(ui::CentredFrame(*ui::StatusScreen(), 68, 10), MessageAttr);
  box.GotoXY(1, 1).Write(message);
  ui::AddButton(box, 30, box.Height() - 1, kbd::kEnter, Text(text::kOk), Text(text::kContinueHint));
  box.esc_ends_dialog = true;
  for (ui::Code ending = 0; ending != kbd::kEnter && ending != kbd::kEsc;) {
    ending = ui::RunDialog(box);
  }
  ui::ShowStatusLine({});
}

bool AskYesNo(std::string_view question, ui::Answers answers) {
  return ui::AskYesNo(*ui::StatusScreen(), WindowAttr, question, answers);
}

video::Rect MainFrame() { return ui::FrameAt(*ui::StatusScreen(), 1, 7, 78, 16); }

bool RunProgram(const std::vector<std::string>& arguments) {
  const bool on_terminal = video::DisplayIsOpen();
  video::CloseDisplay();
  const bool started = dos::Execute(arguments).has_value();
  if (on_terminal) video::OpenDisplay();
  return started;
}

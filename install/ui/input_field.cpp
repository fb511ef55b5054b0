// The input field: a label, and a text that scrolls sideways behind it.
#include <algorithm>

#include "install/ui/control_kinds.h"
#include "install/ui/dialog.h"
#include "install/ui/style.h"

namespace ui {
namespace {

// The front item holds the field's label and its buffer, so a field must have an item before it is
// drawn or run.
int TextColumn(const Control& field) { return field.col + ShownLength(field.items.front().text); }

std::string StoredText(const Control& field) {
  const std::string* buffer = field.items.front().edit_buffer;
  return buffer ? *buffer : "";
}

// The cell after the field is for the cursor to stand in.
void DrawText(Control& field, std::string_view text, uint8_t field_attr, uint8_t text_attr) {
  // A negative width is raised to 0, since substr would take it as a huge length and show the
  // whole text.
  std::string shown(text.substr(0, std::max(field.width, 0)));
  // Only the visible copy is masked, with one dot for each character.
  if (field.items.front().hidden) shown.assign(shown.size(), '.');
  field.owner->FillChars(TextColumn(field), field.row, field.width + 1, field_attr, ' ')
      .PutCells(TextColumn(field), field.row, shown, text_attr);
}

// One turn of a field, on a copy of its text.
class FieldEdit {
 public:
  // cursor_ starts at the end of the text through Length(), which reads text_, so text_ must stay
  // declared before cursor_.
  explicit FieldEdit(Control& field) : field_(field), text_(StoredText(field)), cursor_(Length()) {}

  Code Run() {
    // The first key that does not end the turn clears untouched_, whichever key it is.
    for (;; untouched_ = false) {
      Show();
      const Code key = NextKey(*field_.owner);
      if (const auto ending = Ending(key)) return *ending;
      Edit(key);
    }
  }

 private:
  int Length() const { return text_.size(); }
  bool ClickedInside() const {
    return Clicked(*field_.owner, TextColumn(field_), field_.row, field_.width + 1);
  }

  void Show() {
    // On a character the cursor stays within the field; behind the last one it may use the extra
    // cell.
    const int last_cell = std::max(cursor_ < Length() ? field_.width - 1 : field_.width, 0);
    // Scrolls only as far as the cursor needs. With width 10 and the cursor behind 12 characters,
    // scrolled_ goes from 0 to 2, and Home brings it back to 0. It never passes the cursor, so the
    // substr below stays within the text.
    scrolled_ = std::clamp(scrolled_, cursor_ - last_cell, cursor_);
    DrawText(field_, std::string_view(text_).substr(scrolled_), field_.focus_attr,
             untouched_ ? UiStyle.selected_field_attr : field_.focus_attr);
    field_.owner->SetCursor(TextColumn(field_) + cursor_ - scrolled_, field_.row);
    CursorOn();
  }

  // The buffer changes only through here. Endings that do not pass through, such as Esc and the
  // end of input, drop the edited copy.
  Code Keep(Code ending) {
    if (std::string* buffer = field_.items.front().edit_buffer) *buffer = text_;
    return ending;
  }

  std::optional<Code> Ending(Code key) {
    const bool clicked_away = (key == kClick || key == kDoubleClick) && !ClickedInside();
    if (key == kbd::kEnter || clicked_away) {
      // Read before Choose, whose callback may change the items.
      const bool has_callback = field_.CurrentItem().on_select != nullptr;
      const Code chosen = Choose(field_);
      // A click elsewhere stays a click, so that the dialog can follow it. Otherwise the
      // callback's own result is dropped for an Enter, and without a callback the field's code is
      // returned.
      return Keep(clicked_away ? kClick : has_callback ? kbd::kEnter : chosen);
    }
    switch (key) {
      case kNoKey:
      case kbd::kEsc:
        return key;
      case kbd::kTab:
      case kbd::kShiftTab:
      case kbd::kF10:
      case kbd::kPageUp:
      case kbd::kPageDown:
        return Keep(key);
    }
    // Alt keys end the turn with the text kept, so the dialog can look for a hot key; whatever is
    // left goes to Edit.
    return IsAltKey(key) ? std::optional(Keep(key)) : std::nullopt;
  }

  void Edit(Code key) {
    const bool printable = key >= ' ' && key < kbd::kExtended;
    // Only typing or Delete as the first key clears the old text. An arrow or Backspace keeps it
    // for editing.
    if (untouched_ && (printable || key == kbd::kDelete)) {
      text_.clear();
      cursor_ = 0;
    }
    if (printable) return Type(key);
    switch (key) {
      case kbd::kBackspace:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case kbd::kDelete:
        // At the end of the text this removes nothing, which std::string allows.
        text_.erase(cursor_, 1);
        break;
      case kbd::kLeft:
        cursor_ -= cursor_ > 0;
        break;
      case kbd::kRight:
        cursor_ += cursor_ < Length();
        break;
      case kbd::kHome:
        cursor_ = 0;
        break;
      case kbd::kEnd:
        cursor_ = Length();
        break;
      case kbd::kInsert:
        inserting_ = !inserting_;
        break;
      case kbd::kF1:
        HelpKey(field_);
        break;
      case kClick:
      case kDoubleClick:
        // With the text at column 20 and 2 characters scrolled off, a click at column 23 gives
        // position 5. Ending has already dealt with clicks outside, and one behind the text goes
        // to its end.
        cursor_ = std::min(scrolled_ + field_.owner->MouseX() - TextColumn(field_), Length());
        break;
    }
  }

  void Type(char character) {
    // Overwriting applies only on an existing character. At the end of the text both modes append,
    // and a character beyond max_length is dropped.
    if (!inserting_ && cursor_ < Length()) {
      text_[cursor_++] = character;
    } else if (Length() < field_.max_length) {
      text_.insert(cursor_++, 1, character);
    }
  }

  Control& field_;
  std::string text_;
  int cursor_;
  int scrolled_ = 0;  // characters out of sight at the left
  bool inserting_ = true;
  bool untouched_ = true;  // typing replaces the whole text
};

}  // namespace

void FieldDraw(Control& field) {
  const ControlItem& item = field.items.front();
  const uint8_t attr = ItemAttr(item, field.normal_attr);
  DrawCaption(field, false);
  DrawItemText(*field.owner, field.col, field.row, item, item.text, field.normal_attr);
  DrawText(field, StoredText(field), attr, attr);
}

// A field never acts at once: a Space would replace its text.
Code FieldRun(Control& field, Turn) {
  DrawCaption(field, true);
  AnnounceFocus(field);
  // The copy is made after AnnounceFocus, so text that on_focus puts into the buffer is what gets
  // edited.
  const Code ending = FieldEdit(field).Run();
  video::ShowCursor(UiStyle.cursor_in_dialog);
  // Draws from the buffer again, so after Esc the old text reappears.
  FieldDraw(field);
  return ending;
}

bool FieldHit(Control& field) {
  // Covers label, text and the extra cell: a label of 6 and a width of 10 make 17 cells.
  return Clicked(*field.owner, field.col, field.row,
                 TextColumn(field) - field.col + field.width + 1);
}

}  // namespace ui

/*
 * Plays scripted keys and mouse events into dialogs and checks the code each dialog ends with, the
 * cells it draws and the state it leaves in its controls. A script is queued first and RunDialog
 * then consumes it; the Sees entries in between check the screen at that point of the input. Most
 * tests walk a table of cases on one shared screen, so controls and click state are cleared and
 * built again before each case. The order in which controls are added matters, because Tab follows
 * it and the first one that can take the focus starts with it.
 */
#include "install/ui/dialog.h"

#include <set>

#include "install/ui/boxes.h"
#include "install/ui/lists.h"
#include "install/ui/style.h"
#include "tests/install/user/scripted_user.h"

namespace ui {
namespace {

using namespace kbd;
using enum ControlType;

// Controls stand on the whole screen, so their cells are screen cells.
class Dialogs : public UiTest {
 protected:
  Control& Add(ControlType type, int col, int row, std::string_view caption = {}) {
    return AddLabeledControl(screen_, col, row, type, caption, 0x70, 0x7F);
  }

  void StartAfresh() {
    DestroyControls(screen_);
    screen_.Clear();
    // Without this, the last click of one case could count in the next.
    screen_.click = {};
  }

  void AddOkAndCancel() {
    // The buttons end a dialog with their key's code, so 13 in the tables below means OK and 27
    // means Cancel or Esc.
    AddButton(screen_, 2, 20, kEnter, "~OK", "ok hint");
    AddButton(screen_, 12, 20, kEsc, "~Cancel");
  }

  // Fails when it is the end of the input that ends the dialog.
  Code Run(const Script& script, Code start = 0) {
    Play(script);
    const Code ending = RunDialog(screen_, start);
    // A dialog that runs out of input ends with kEsc, so a script that is too short would
    // otherwise pass wherever 27 is expected.
    EXPECT_FALSE(InputEnded());
    return ending;
  }

  // Gives one character per item in list order, so "X--X" means that the first and the last are
  // checked.
  static std::string Checks(const Control& control) {
    std::string checks;
    for (const ControlItem& item : control.items) checks += item.checked ? 'X' : '-';
    return checks;
  }
};

// The case number is the distance of c from the start of the array, so c must be a reference to
// the element and not a copy.
#define TRACE_CASE(c, cases) SCOPED_TRACE(testing::Message() << "case " << &c - cases)

TEST_F(Dialogs, PushButtons) {
  // The focused button then stands between \x10 and \x11; the third script checks that OK loses
  // them when Tab moves on.
  SetButtonMarkers(true);
  // A disabled button still takes the focus but cannot be pressed. Shift-Tab from OK lands on
  // Disabled, where Enter does nothing, and a second one reaches More, hence 600. Four Tabs go
  // once round all four buttons, back to OK. Keys that belong to no button are skipped, so "z5c"
  // ends at Cancel.
  const std::pair<Script, Code> cases[] = {
      {{Sees(2, 20, "\x10OK\x11\xDC"), Sees(3, 21, "\xDF\xDF\xDF\xDF "), Sees(0, 24, "ok hint "),
        " "},
       13},
      {{kEsc}, 27},
      {{kTab, Sees(2, 20, " OK "), kEnter}, 27},
      {{kShiftTab, kShiftTab, kEnter}, 600},
      {{kTab, kTab, kTab, kTab, Function(2), kEnter}, 13},
      {{Alt('M')}, 600},
      {{"z5c"}, 27},
      {{kShiftTab, kEnter, "d", kF10, kEsc}, 27},
      {{Click(50, 3), Click(33, 20), Click(24, 20)}, 600},
      {{DoubleClick(50, 3), kPageDown}, 337},
  };
  for (const auto& c : cases) {
    TRACE_CASE(c, cases);
    StartAfresh();
    AddOkAndCancel();
    AddButton(screen_, 22, 20, 600, "~More");
    AddButton(screen_, 32, 20, 601, "~Disabled").CurrentItem().disabled = true;
    EXPECT_EQ(Run(c.first), c.second);
  }
}

TEST_F(Dialogs, RadioAndCheckBoxGroups) {
  const struct {
    ControlType type;
    Script script;
    Code ending;
    const char* checks;
  } cases[] = {
      {kRadioGroup,
       {Sees(5, 1, "Pick"), Sees(5, 2, "(\x07) One"), Sees(5, 3, "( ) Two"), kEnter},
       501,
       "X---"},
      {kRadioGroup, {kDown, kDown, kEnter}, 504, "---X"},
      {kRadioGroup, {kUp, kLeft, " ", kTab, kEnter}, 13, "-X--"},
      {kRadioGroup, {kEnd, kRight, "t", Function(2)}, 316, "-X--"},
      {kRadioGroup, {kTab, Click(6, 5), Click(6, 4), kEsc}, 27, "---X"},
      {kRadioGroup, {DoubleClick(6, 3)}, 502, "-X--"},
      {kRadioGroup, {DoubleClick(60, 3), kTab, Alt('P'), kDown, kEnter}, 502, "-X--"},
      {kCheckBoxGroup,
       {" ", Sees(5, 2, "[X] One"), kDown, kDown, " ", kDown, " ", kEnter},
       504,
       "X--X"},
      {kCheckBoxGroup,
       {kTab, Alt('T'), Click(6, 2), Click(6, 5), Click(6, 2), Alt('O')},
       13,
       "-X-X"},
  };
  for (const auto& c : cases) {
    TRACE_CASE(c, cases);
    StartAfresh();
    Control& group = Add(c.type, 5, 2, "~Pick");
    group.AddItem(501, "One").AddItem(502, "~Two").AddItem(503, "Off").AddItem(504, "Four");
    // Radio buttons step over the disabled item: two Downs from One reach Four. Check boxes stop
    // on it without checking it, which is why that script needs a third Down and its second space
    // has no effect.
    group.FindItem(503).disabled = true;
    AddOkAndCancel();
    // Enter ends with the code of the current item, while F2 in a radio group ends with its own
    // code, 316.
    EXPECT_EQ(Run(c.script), c.ending);
    EXPECT_EQ(Checks(group), c.checks);
  }
}

TEST_F(Dialogs, InputField) {
  // The first typed character replaces the old text, but after a cursor key it is added: Right and
  // "er" give "older". In the fifth script the 9 and the x are dropped because eight characters
  // are already there; Insert then switches to overwriting, so y takes the place of the 1.
  const std::tuple<Script, Code, const char*> cases[] = {
      {{Sees(5, 2, "Name:old  "), "new", kEnter}, 516, "new"},
      {{kRight, "er", kEnter}, 516, "older"},
      {{"new", kEsc}, 27, "old"},
      {{kBackspace, kHome, kDelete, "a", kTab, kEnter}, 13, "al"},
      {{"123456789", Sees(10, 2, "5678 "), kHome, Sees(10, 2, "1234 "), "x", kInsert, "y", kEnter},
       516,
       "y2345678"},
      {{Click(11, 2), "-", Click(14, 2), "+", Click(3, 20)}, 13, "o-ld+"},
      {{Function(2), kTab, Alt('N'), kEnter}, 516, "old"},
  };
  for (const auto& c : cases) {
    TRACE_CASE(c, cases);
    StartAfresh();
    std::string value = "old";
    AddOkAndCancel();
    // Four cells show a text of up to eight characters, so the field scrolls. Typing reaches value
    // when the dialog ends, except with Esc, which leaves "old". The start code 516 gives this
    // field the focus although OK was added first.
    Add(kInputField, 5, 2).AddItem(516, "~Name:").SetEditBuffer(value).SetEditSize(4, 8);
    EXPECT_EQ(Run(std::get<0>(c), 516), std::get<1>(c));
    EXPECT_EQ(value, std::get<2>(c));
  }
}

TEST_F(Dialogs, ListBox) {
  // Four rows are visible, and a page moves three entries, so two pages down and one up go 1000,
  // 1003, 1006, 1003. Column 14 is the scroll bar: a click on its lower end moves one entry on,
  // from 1003 to 1004. Esc inside the list gives 0, but 27 once Tab has moved to a button.
  const std::pair<Script, Code> cases[] = {
      {{Sees(5, 2,
             "\xAF"
             " aaa    \x1E"),
        Sees(5, 3, "  bbb"), Sees(5, 4, "  cccc...\xB1"), Sees(5, 6, "          "), kEnter},
       1000},
      {{kUp, kDown, kDown, kDown, kDown, Sees(7, 2, "bbb"), kEnter}, 1004},
      {{kPageDown, kPageDown, kPageUp, kEnter}, 1003},
      {{kEnd, Sees(7, 5, "jjj"), kDown, kEnter}, 1009},
      {{"g", Function(2), kEnter}, 1006},
      {{" ", Sees(5, 2, "\xAF\xFB"), kDown, " ", Sees(5, 2, "\xFB "), Sees(5, 3, "\xAF "), kEsc},
       0},
      {{Click(8, 5), Sees(5, 5, "\xAF\xFB"), Click(14, 5), kEnter}, 1004},
      {{Drag(14, 3, 14, 9), kEnter}, 1009},
      {{DoubleClick(8, 4)}, 1002},
      {{kTab, kEsc}, 27},
  };
  for (const auto& c : cases) {
    TRACE_CASE(c, cases);
    StartAfresh();
    // The third entry is too long for the width and is shown shortened; the second cannot be
    // tagged, so a space leaves it unmarked.
    Control& list = Add(kListBox, 5, 2).SetListRows(2);
    list.width = 6;
    for (int i = 0; i < 10; ++i)
      list.AddItem(1000 + i, std::string(i == 2 ? 20 : 3, 'a' + i)).SetNoTag(i == 1);
    AddOkAndCancel();
    EXPECT_EQ(Run(c.first), c.second);
  }
}

TEST_F(Dialogs, DynamicListHoldsOnlyWhatItShows) {
  std::set<Code> entries, held;
  for (Code code = 1000; code < 1100; code += 2) entries.insert(code);
  // Turns a position in the set into what the list asks for; the end position means that there is
  // no such entry.
  const auto entry = [&](auto place) -> std::optional<ListEntry> {
    if (place == entries.end()) return std::nullopt;
    return ListEntry{*place, std::to_string(*place)};
  };
  Control& list = Add(kDynamicList, 5, 2).SetListRows(2);
  // Searches by order rather than for an exact match, so it also works from a code that has just
  // been erased: after 1051 comes 1052.
  list.callbacks.fetch_after = [&](Code code) {
    return entry(code == ListCallbacks::kLastEntry ? std::prev(entries.end())
                                                   : entries.upper_bound(code));
  };
  list.callbacks.fetch_before = [&](Code code) {
    // The first entry has to be caught here, as there is nothing before it to step back to.
    return entry(code <= *entries.begin() ? entries.end() : std::prev(entries.lower_bound(code)));
  };
  list.callbacks.item_added = [&](Code code, Control&) { held.insert(code); };
  list.callbacks.item_removed = [&](Code code, Control&) { held.erase(code); };

  // Each step goes on from where the previous one left the list. PageDown from 1000 skips three
  // entries to 1006 and Down gives 1008, so the four rows begin at 1002.
  const std::tuple<Script, Code, Code> steps[] = {
      {{kUp, kEnter}, 1000, 1000},          {{kPageDown, kDown, kEnter}, 1008, 1002},
      {{kEnd, kDown, kEnter}, 1098, 1092},  {{kPageUp, kUp, kUp, kEnter}, 1088, 1088},
      {{kHome, kDown, kEnter}, 1002, 1000},
  };
  for (const auto& [script, chosen, first] : steps) {
    EXPECT_EQ(Run(script), chosen);
    // The callbacks keep held up to date, so this shows that entries scrolled out of view are also
    // given back.
    EXPECT_EQ(held, (std::set{first, first + 2, first + 4, first + 6}));
  }

  entries.insert(1051);
  ListInsertCode(list, 1051);
  EXPECT_EQ(list.GetSelection(), 1051);
  entries.erase(1051);
  // The selected entry is gone from the source, so the selection passes to the one after it.
  ListRefill(list);
  EXPECT_EQ(list.GetSelection(), 1052);
  EXPECT_EQ(held, (std::set{1050, 1052, 1054, 1056}));
}

TEST_F(Dialogs, MenuBarAndPullDowns) {
  // Down steps over the separator from Open to Quit. Esc closes the innermost pull-down only, so
  // after "Deep" disappears one Enter opens it again and the next chooses 721. On the bar itself
  // Esc does not end the dialog but leaves the bar, and Enter then presses OK.
  const std::pair<Script, Code> cases[] = {
      {{Sees(0, 0, " File  \xB3  Edit  Go "), kEnter, Sees(0, 2, "\xB3 Open  \xB3"),
        Sees(0, 3, "\xC3\xC4"), kDown, kEnter},
       702},
      {{kRight, kRight, kEnter}, 600},
      {{kEnter, kRight, Sees("Cut"), kEnter}, 711},
      {{Alt('E'), "m", Sees("Deep"), kEsc, kEnter, kEnter}, 721},
      {{kEnter, kEsc, Sees(0, 2, "      "), kDown, kEsc, kEnter}, 13},
      {{kEsc, kTab, kTab, kF10, "q"}, 702},
      {{kEsc, Alt('G')}, 600},
      {{Click(2, 0), Click(2, 0), Click(9, 0), Click(11, 2)}, 711},
      {{Drag(2, 0, 3, 4)}, 702},
  };
  for (const auto& c : cases) {
    TRACE_CASE(c, cases);
    StartAfresh();
    Control& bar = Add(kMenuBar, 0, 0);
    bar.AddItem(598, "~File").AddTextItem("").AddItem(599, "~Edit").AddItem(600, "~Go");
    AddOkAndCancel();
    bar.FindItem(598).submenu =
        &Add(kPullDown, 0, 0).AddItem(701, "~Open").AddTextItem("").AddItem(702, "Quit");
    bar.FindItem(599).submenu = &Add(kPullDown, 0, 0).AddItem(711, "Cut").AddItem(712, "More");
    // Item 712 belongs to Edit's pull-down and not to the bar, hence the search through the
    // dialog; that pull-down has to exist first.
    bar.FindItemInDialog(712).submenu = &Add(kPullDown, 0, 0).AddItem(721, "Deep");
    EXPECT_EQ(Run(c.first), c.second);
  }
}

TEST_F(Dialogs, EndWhenNothingCanTakeTheFocus) {
  // No input is played here, so a dialog that waited for a key would end with kEsc instead of 0.
  EXPECT_EQ(RunDialog(screen_), 0);
  AddLabel(screen_, 7, 7);
  Add(kListBox, 0, 0);
  Add(kRadioGroup, 5, 5).AddItem(500, "Off").CurrentItem().disabled = true;
  EXPECT_EQ(RunDialog(screen_), 0);
  // An action needs no key: it ends the dialog with its code at once.
  Add(kAction, 0, 0).AddItem(520, "");
  EXPECT_EQ(RunDialog(screen_), 520);
}

TEST_F(Dialogs, AreCancelledByTheEndOfInput) {
  for (ControlType type :
       {kMenuBar, kPullDown, kListBox, kRadioGroup, kCheckBoxGroup, kInputField, kPushButton}) {
    StartAfresh();
    Add(type, 1, 1).AddItem(500, "Item");
    // This holds for the list box too, although an Esc key pressed in it gives 0.
    EXPECT_EQ(RunDialog(screen_), kEsc) << static_cast<int>(type);
  }
}

TEST_F(Dialogs, ItemsAreSortedVisitedAndRemoved) {
  Control& list = Add(kListBox, 0, 0).AddItem(502, "b").AddItem(503, "c").AddItem(501, "a");
  // Added as 502, 503, 501, the list would have the wrong ends if it were left unsorted.
  list.SortItems([](const auto& a, const auto& b) { return b.code - a.code; });
  EXPECT_EQ(std::pair(list.EndCode(false), list.EndCode(true)), std::pair(501, 503));

  const auto keep = [](ControlItem&) { return Verdict::kGoOn; };
  // Nothing is checked yet, so the fallbacks decide: none, the current item, or all three.
  EXPECT_EQ(list.ForEachItem(keep, Visit::kChecked), 0);
  EXPECT_EQ(list.ForEachItem(keep, Visit::kCheckedOrElseCurrent), 1);
  EXPECT_EQ(list.ForEachItem(keep, Visit::kCheckedOrElseEvery), 3);
  SetChecked(list.FindItem(502), true);
  // The toggle leaves 501 and 503 checked, so exactly these two are removed. The current index 2
  // then lies past the single item left, and the selection must still come out as 502.
  list.ToggleAllChecks().current = 2;
  EXPECT_EQ(
      list.ForEachItem([](ControlItem&) { return Verdict::kRemove; }, Visit::kCheckedOrElseEvery),
      2);
  EXPECT_EQ(list.GetSelection(), 502);
}

TEST_F(Dialogs, StandardBoxes) {
  Play({Sees(" Sure?"), kPageDown, "n"});
  EXPECT_FALSE(AskYesNo(screen_, 0x1F, "Sure?", Answers::kYesOrNo));
  Play({Sees("CANCEL"), kEnter});
  EXPECT_TRUE(AskYesNo(screen_, 0x1F, "Sure?", Answers::kOkOrCancel));

  std::string secret;
  const InputRequest request{.label = "Word:", .max_length = 3, .hidden = true};
  // The d exceeds the limit of three, and the field shows dots in place of the letters.
  Play({"abcd", Sees("Word:... "), kEnter});
  EXPECT_TRUE(InputBox(screen_, 0x1F, request, secret));
  Play({"x", kTab, kEsc});
  // A cancelled box leaves the earlier value alone, although "x" was typed into it.
  EXPECT_FALSE(InputBox(screen_, 0x1F, request, secret));
  EXPECT_EQ(secret, "abc");
}

}  // namespace
}  // namespace ui

// The screen that names the server's first user, with their password and rights.
#include "base/text.h"
#include "dist/texts/library.h"
#include "install/form.h"
#include "install/screens.h"
#include "install/task_file.h"

namespace {

using enum ui::ControlType;

constexpr ui::Code kPasswordButton = 549;
constexpr ui::Code kNameField = 550;
constexpr ui::Code kFirstRight = 1024;
constexpr int kLongestPassword = 15;

// Nothing is returned when the box is left without an answer. That differs from an empty string,
// which counts as typed.
std::optional<std::string> AskPassword(kq::TextId prompt) {
  std::string typed;
  const ui::InputRequest request{
      .label = ui::ResString(prompt), .max_length = kLongestPassword, .hidden = true};
  if (!ui::InputBox(*ui::StatusScreen(), WindowAttr, request, typed)) return std::nullopt;
  return typed;
}

// The password changes only when both entries agree. Leaving either box, or declining another try,
// keeps the old one.
void EditPassword(std::string& password) {
  while (const auto first = AskPassword(text::kTypePassword)) {
    // Tested before the second prompt, so that nobody retypes a password that would be refused.
    if (!FitsTaskLine(*first)) {
      ShowMessage(text::kPasswordRefused);
      continue;
    }
    const auto second = AskPassword(text::kRetypePassword);
    if (!second) return;
    if (*first == *second) {
      password = *first;
      return;
    }
    if (!AskYesNo(Text(text::kPasswordsDiffer), ui::Answers::kYesOrNo)) return;
  }
}

// Trims the name in place, so a refused name comes back to the form without its outer spaces.
bool TakeName(Settings& settings) {
  std::string& name = settings.admin.name;
  name = std::string(Trim(name));
  // The limit depends on the network, so the transport must be chosen before this screen is shown.
  const size_t longest = kTransports[settings.transport].longest_user_name;
  if (FitsTaskLine(name) && name.size() <= longest) return true;
  ShowMessage(text::kNameRefused, {longest});
  return false;
}

}  // namespace

bool AdministratorScreen(ui::Screen& window, Settings& settings) {
  Administrator& admin = settings.admin;
  Form form(window, kCentred, 0, text::kAdminTitle);
  form.Add(1, 2, kInputField, text::kAdminNameHint)
      .AddItem(kNameField, Text(text::kAdminNameLabel))
      .SetEditBuffer(admin.name)
      .SetEditSize(13, 79);
  form.AddButton(7, kPasswordButton, text::kPasswordButton, text::kPasswordHint, 6);
  ui::Control& rights = form.AddGroup(32, 3, kCheckBoxGroup, kFirstRight, Text(text::kRights),
                                      text::kRightsHint, Text(text::kRightsCaption));
  // Box n stands for bit n: rights of 5, binary 101, check boxes 0 and 2.
  for (int bit = 0; bit < rights.count(); ++bit)
    rights.items[bit].checked = admin.rights >> bit & 1;
  form.AddButton(2, kbd::kEnter, text::kOk, text::kAcceptChangesHint, 10)
      .AddButton(17, kbd::kEsc, text::kCancel, text::kGoBackHint, 10);

  // The form runs again after the password button and after a refused name. Esc leaves at once,
  // before the rights are stored, though a password already changed stays changed.
  for (;;) {
    const ui::Code ending = form.Run();
    if (ending == kbd::kEsc) return false;
    if (ending == kPasswordButton) {
      EditPassword(admin.password);
    } else if (TakeName(settings)) {
      break;
    }
  }
  // Cleared first because the loop can only set bits, so a box that was unchecked would otherwise
  // keep its right.
  admin.rights = 0;
  for (int bit = 0; bit < rights.count(); ++bit) admin.rights |= rights.items[bit].checked << bit;
  return true;
}

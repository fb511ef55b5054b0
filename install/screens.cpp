/*
 * Holds the installer's screens, each of which builds a Form in the main window, runs it and turns
 * the answer into settings. Most return false on Esc, which the caller takes as a step back.
 * Control codes link the parts: a choice is its group's first code plus its number, and the answer
 * is found by subtracting again. DetectPreviousVersion also looks at the disk to tell whether
 * there is something to upgrade.
 */
#include "install/screens.h"

#include "base/text.h"
#include "dist/texts/library.h"
#include "install/editor/editor.h"
#include "install/form.h"
#include "install/startup_files.h"
#include "platform/pc/file.h"

namespace {

using enum ui::ControlType;

// The codes of the items. The other items of a group follow its first.
constexpr ui::Code kDirectoryField = 516;
// The transports follow from here in the order of their enum, so the lines of the choices text
// have to keep that order too. The same holds for the other groups.
constexpr ui::Code kFirstTransport = 517;
constexpr ui::Code kFirstSortOrder = 522;
constexpr ui::Code kFirstStartupChoice = 534;
constexpr ui::Code kDoItButton = 536;
constexpr ui::Code kFirstPrinter = 538;
constexpr ui::Code kIncomingBox = 545, kOutgoingBox = 546;
constexpr ui::Code kDeviceField = 548;
constexpr ui::Code kUpgradeButton = 551;
constexpr ui::Code kFirstDrive = 1024;

// Completes a form of one radio group and runs it. `choice` follows the mark even after Esc.
template <typename Choice>
bool Choose(Form& form, int col, int row, ui::Code first_code, kq::TextId choices, Choice& choice) {
  ui::Control& group =
      form.AddGroup(col, row, kRadioGroup, first_code, Text(choices), text::kEscGoesBackHint);
  // The mark starts on the present choice, so a screen that is shown again opens with the earlier
  // answer.
  group.FindItem(first_code + choice).checked = true;
  const bool accepted = form.AddOkAndCancel().Accepted();
  choice = static_cast<Choice>(group.GetSelection() - first_code);
  return accepted;
}

// Stores a typed directory if it can be used; otherwise tells the user why and leaves the settings
// alone.
bool TakeInstallDir(std::string_view typed, Settings& settings) {
  const std::string path = UsableDirectory(typed);
  // In the disk's own root, the expanded script would take the place of the script.
  if (path.empty() || ToUpper(path) == settings.source_root()) {
    ShowMessage(text::kPathUnusable);
    return false;
  }
  if (path.size() > kLongestInstallDir) {
    ShowMessage(text::kPathTooLong, {kLongestInstallDir});
    return false;
  }
  settings.SetInstallDir(path);
  return true;
}

std::string ProgramPath(const Settings& settings, TransportId id) {
  return settings.Installed(kTransports[id].program) + ".EXE";
}

// Packed DOS date above time, so that a later one is a greater number.
uint32_t Stamp(const std::string& path) {
  // A file that cannot be opened, or whose time cannot be read, gets 0 and so counts as the
  // oldest.
  const dos::File file(dos::Open(path, dos::kRead | dos::kDenyNone));
  const auto stamp = file ? dos::GetFileTime(file.handle()) : std::nullopt;
  return stamp ? uint32_t{stamp->date} << 16 | stamp->time : 0;
}

// A directory may hold the program of an installation that was given up, beside the one that
// runs: the one that AUTOEXEC.BAT starts is the one to upgrade, or else the newest.
std::optional<TransportId> InstalledTransport(const Settings& settings) {
  const auto started = StartedTransport(settings);
  // What the start-up file names counts only if that program is really there.
  if (started && dos::IsFile(ProgramPath(settings, *started))) return started;
  std::optional<TransportId> newest;
  uint32_t newest_stamp = 0;
  for (const TransportId id : {kIpx, kNetBios, kVines}) {
    const std::string path = ProgramPath(settings, id);
    if (!dos::IsFile(path)) continue;
    const uint32_t stamp = Stamp(path);
    // The first program found is taken even with stamp 0. On equal stamps the earlier one in the
    // list stays.
    if (!newest || stamp > newest_stamp) {
      newest = id;
      newest_stamp = stamp;
    }
  }
  return newest;
}

}  // namespace

bool WelcomeScreen(ui::Screen& window) {
  // The Form is a temporary that lives until the answer is known, and then clears the window.
  return Form(window, 4, 1, text::kWelcome).AddOkAndCancel(text::kWelcomeHint).Accepted();
}

bool SourceDriveScreen(ui::Screen& window, Settings& settings) {
  Form form(window, kCentred, 2, text::kAskDrive);
  ui::Control& list = form.Add(26, 4, kListBox, text::kEscGoesBackHint).SetListRows(5);
  for (char drive = 'A', last = dos::LastDrive(); drive <= last; ++drive) {
    // Drive C gets 1024 + 2 = 1026, and the selection is turned back into its letter in the same
    // way below.
    list.AddItem(kFirstDrive + drive - 'A', Text(text::kDriveChoice, {drive})).SetNoTag(true);
  }
  // The dialog starts at the present source drive, and Esc leaves that drive unchanged.
  if (!form.AddOkAndCancel().Accepted(kFirstDrive + settings.source_drive - 'A')) return false;
  settings.source_drive = list.GetSelection() - kFirstDrive + 'A';
  return true;
}

bool InstallDirScreen(ui::Screen& window, Settings& settings) {
  Form form(window, kCentred, 4, text::kAskDirectory);
  std::string typed = settings.install_dir;
  form.Add(26, 9, kInputField, text::kDirectoryHint)
      .AddItem(kDirectoryField, "")
      .SetEditBuffer(typed)
      .SetEditSize(20, 79);
  form.AddOkAndCancel(text::kDirectoryHint);
  // After a refused path the same form runs again with the typed text still in its field, so the
  // user can correct it.
  while (form.Accepted(kDirectoryField)) {
    if (TakeInstallDir(typed, settings)) return true;
  }
  return false;
}

bool DetectPreviousVersion(ui::Screen& window, Settings& settings) {
  const auto installed = InstalledTransport(settings);
  // Set even if no configuration file is found. The installation is then a new one, but the
  // transport screen starts with this choice.
  if (installed) settings.transport = *installed;
  settings.upgrade = installed && dos::IsFile(settings.Installed(kConfigName));
  // With nothing to upgrade the answer is true without a question. Otherwise Esc returns false,
  // and the caller asks for the directory again.
  return !settings.upgrade || Form(window, kCentred, 3, text::kAskUpgrade)
                                  .AddButton(20, kUpgradeButton, text::kOk, text::kUpgradeHint)
                                  .AddButton(48, kbd::kEsc, text::kCancel, text::kUpgradeHint)
                                  .Accepted();
}

bool TransportScreen(ui::Screen& window, Settings& settings) {
  Form form(window, kCentred, 2, text::kAskTransport);
  return Choose(form, 10, 6, kFirstTransport, text::kTransportChoices, settings.transport);
}

bool SortOrderScreen(ui::Screen& window, Settings& settings) {
  Form form(window, kCentred, 2, text::kAskSortOrder);
  return Choose(form, 25, 4, kFirstSortOrder, text::kSortOrderChoices, settings.sort_order);
}

bool PrinterScreen(ui::Screen& window, PrinterSettings& printer) {
  Form form(window, kCentred, 0, text::kPrinterTitle);
  ui::Control& types = form.AddGroup(12, 2, kRadioGroup, kFirstPrinter, Text(text::kPrinterChoices),
                                     text::kPrinterHint, Text(text::kPrinterCaption));
  types.FindItem(kFirstPrinter + printer.type).checked = true;

  ui::Control& boxes =
      form.AddGroup(46, 2, kCheckBoxGroup, kIncomingBox, Text(text::kAutoPrintChoices),
                    text::kAutoPrintHint, Text(text::kAutoPrintCaption));
  // References to the items' own marks: set here before the dialog, and read again after it.
  bool& incoming = boxes.FindItem(kIncomingBox).checked;
  bool& outgoing = boxes.FindItem(kOutgoingBox).checked;
  incoming = printer.selection & PrinterSettings::kPrintIncoming;
  outgoing = printer.selection & PrinterSettings::kPrintOutgoing;

  std::string device = printer.device;
  form.Add(25, 10, kInputField, text::kDeviceHint)
      .AddItem(kDeviceField, Text(text::kDeviceLabel))
      .SetEditBuffer(device)
      .SetEditSize(14, 14);

  if (!form.AddOkAndCancel(text::kAcceptChangesHint, text::kGoBackHint).Accepted()) return false;
  // Written after acceptance alone, so Esc keeps the caller's values. Code 540, for example, gives
  // type 2, and the two boxes become bits of one selection.
  printer = {types.GetSelection() - kFirstPrinter,
             (incoming ? PrinterSettings::kPrintIncoming : 0) |
                 (outgoing ? PrinterSettings::kPrintOutgoing : 0),
             device};
  return true;
}

bool StartupFilesScreen(ui::Screen& window, Settings& settings) {
  Form form(window, 3, 1, text::kAskStartupFiles);
  // Choose changes its argument even on Esc, so it works on a copy here and the setting changes on
  // acceptance.
  StartupFiles choice = settings.startup_files;
  if (!Choose(form, 25, 9, kFirstStartupChoice, text::kStartupFileChoices, choice)) return false;
  settings.startup_files = choice;
  return true;
}

bool LastChanceScreen(ui::Screen& window) {
  return Form(window, kCentred, 4, text::kLastChance).AddOkAndCancel().Accepted();
}

void ReadmeStep(ui::Screen& window, const Settings& settings) {
  const std::string readme = settings.Installed("readme.txt");
  // Without a readme in the install directory the step passes silently.
  if (!dos::IsFile(readme)) return;
  const ui::Code answer = Form(window, kCentred, 5, text::kAskReadme)
                              .AddButton(15, kDoItButton, text::kShowButton, text::kContinueHint)
                              .AddButton(45, kbd::kEsc, text::kDontShowButton, text::kContinueHint)
                              .Run();
  // The question's form is gone by now and has cleared the window, so the viewer opens on an empty
  // one.
  if (answer != kDoItButton) return;
  // The viewer writes its line and column over the left of the frame, where a title begins.
  const std::string indent(29, static_cast<char>(video::kHorizontalLine));
  ui::Editor(MainFrame(), WindowAttr, indent + Text(text::kReadmeTitle))
      .SetEditorMode(ui::EditorMode::kView)
      .SetWordWrap(true)
      .SetStatusText(Text(text::kReadmeStatus))
      .EditorOpen(readme);
}

bool FinishScreen(ui::Screen& window) {
  Form form(window, kCentred, 0, text::kFinished);
  WriteLines(window, 18, 4, Text(text::kSetupTopics));
  // Any ending but the setup button, Esc included, means leaving without setup.
  return form.AddButton(5, kbd::kEsc, text::kExitButton, text::kFinishHint)
             .AddButton(55, kDoItButton, text::kSetupButton, text::kFinishHint)
             .Run() == kDoItButton;
}

void UpgradeDoneScreen(ui::Screen& window) {
  // There is one button and nothing to decide, so the result of Run is not used.
  Form(window, kCentred, 3, text::kUpgraded)
      .AddButton(33, kbd::kEnter, text::kOk, text::kExitHint)
      .Run();
}

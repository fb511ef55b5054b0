/*
 * Leads the user through the installer's questions, then carries out the installation and reports
 * how it ended. RunInstaller prepares colours, help and error handling, and RunUnderTitle draws
 * the windows and runs an Installation. There AskQuestions walks a small state machine of steps,
 * which collects the answers in settings_ and the server's configuration in config_. Install then
 * uses both, in an order that matters: files first, start-up files next, the configuration last.
 * Answers come before any copying, so the user can step back through them until the last screen is
 * accepted.
 */
#include "install/flow.h"

#include "base/scope_exit.h"
#include "base/text.h"
#include "install/config_file.h"
#include "install/copying.h"
#include "install/critical_error.h"
#include "install/directories.h"
#include "install/display.h"
#include "install/editor/help_viewer.h"
#include "install/screens.h"
#include "install/startup_files.h"
#include "install/task_file.h"
#include "install/typeface/typeface_installer.h"
#include "install/ui/dialog.h"
#include "install/ui/style.h"
#include "platform/pc/host.h"

namespace {

struct CommandLine {
  Colours colours = Colours::kColour;
  std::optional<char> source_drive;
};

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine parsed;
  for (std::string_view argument : arguments) {
    if (EqualsNoCase(argument, "/bw")) parsed.colours = Colours::kMonochrome;
    // Takes an argument whose second character is the colon, so "b:" and "b:\dir" both give 'B'.
    // Of several drives the last one counts, and an unknown argument is ignored.
    if (argument.find(':') == 1 && IsLetter(argument[0]))
      parsed.source_drive = ToUpper(argument[0]);
  }
  return parsed;
}

// The server does not start without the board driver's parameter file. A PC that lacks one gets the
// distribution's; an operator's own is left alone.
void OfferDriverFile(const Settings& settings, ScriptNames& names) {
  const std::string directory =
      UsableDirectory(pc::GetEnv("GFAX").value_or(settings.install_root() + "GFAX"));
  // The names are defined when the file is missing and its directory could be made. In all other
  // cases the script gets neither of them.
  if (directory.empty() || dos::Exists(dos::JoinPath(directory, "GFAX.$DC"))) return;
  if (!MakeDirTree(directory)) return;
  names.DefineSymbol("NO_GFAX");
  names.DefineVariable("GFAX", directory);
}

ScriptNames NamesFor(const Settings& settings) {
  ScriptNames names;
  names.DefineSymbol(settings.upgrade ? "UPGRADE" : "NO_UPGRADE");
  names.DefineSymbol(kTransports[settings.transport].symbol);
  names.DefineVariable("QRXPATH", settings.install_dir);
  names.DefineVariable("PHONEDBASE", settings.phone_dir);
  names.DefineVariable("USERDBASE", settings.user_dir);
  names.DefineVariable("AUDITDBASE", settings.audit_dir);
  names.DefineVariable("AGFAFONTS", settings.typeface_dir);
  names.DefineVariable("AGFASOFTFONTS", settings.soft_font_dir());
  names.DefineVariable("InstPath", settings.source_root());
  // An upgrade skips the sort order screen, so there is no answer to pass on and the variable is
  // left empty.
  names.DefineVariable("SortOrder", settings.upgrade ? "" : kSortOrders[settings.sort_order].word);
  return names;
}

enum class Outcome { kNotDone, kDone, kDoneAndSetupWanted };

class Installation {
 public:
  Installation(ui::Screen& window, std::optional<char> source_drive)
      : window_(window), drive_given_(source_drive.has_value()) {
    const auto program = dos::OwnProgramPath();
    // Without a drive on the command line, the installer's own drive is the first proposal, or A
    // when its path is unknown.
    settings_.source_drive = source_drive.value_or(program ? program->front() : 'A');
  }

  Outcome Run() {
    if (!AskQuestions() || !Install()) return Outcome::kNotDone;
    ReadmeStep(window_, settings_);
    dos::ChangeDir(settings_.install_dir);
    if (!settings_.upgrade) {
      return FinishScreen(window_) ? Outcome::kDoneAndSetupWanted : Outcome::kDone;
    }
    UpgradeDoneScreen(window_);
    return Outcome::kDone;
  }

 private:
  // kGivenUp and kCopying end the loop in AskQuestions; the steps between them are handled by
  // Take.
  enum Step {
    kGivenUp,
    kWelcome,
    kSourceDrive,
    kInstallDir,
    kTransport,
    kSortOrder,
    kPrinter,
    kDirectories,
    kAdministrator,
    kStartupFiles,
    kLastChance,
    kCopying,
  };

  bool AskQuestions() {
    Step step = kWelcome;
    while (step != kGivenUp && step != kCopying) step = Take(step);
    return step == kCopying;
  }

  // Returns the step that follows, forwards or back.
  Step Take(Step step) {
    // A new installation goes through the steps in the order of the enum. An upgrade goes from
    // kInstallDir to kDirectories and kLastChance, because its other answers are in the old
    // configuration. A drive given on the command line takes kSourceDrive out of the path in both
    // directions.
    switch (step) {
      case kWelcome:
        if (!WelcomeScreen(window_)) return kGivenUp;
        return drive_given_ ? kInstallDir : kSourceDrive;
      case kSourceDrive:
        return SourceDriveScreen(window_, settings_) ? kInstallDir : kWelcome;
      case kInstallDir:
        if (!InstallDirScreen(window_, settings_)) return drive_given_ ? kWelcome : kSourceDrive;
        // A declined upgrade, too little space or an unreadable configuration leads back to the
        // question for the directory.
        if (!ExamineInstallDir()) return kInstallDir;
        return settings_.upgrade ? kDirectories : kTransport;
      case kTransport:
        if (!TransportScreen(window_, settings_)) return kInstallDir;
        // Needs the chosen transport, and has to run before kPrinter, whose screen starts with the
        // printer found in these files.
        ReadDistribution();
        return kSortOrder;
      case kSortOrder:
        return SortOrderScreen(window_, settings_) ? kPrinter : kTransport;
      case kPrinter:
        return AskPrinter() ? kDirectories : kSortOrder;
      case kDirectories:
        // This step has no question of its own. Failing to make a directory goes back to the place
        // where another can be entered.
        if (!MakeInstallDirs(settings_)) return kInstallDir;
        return settings_.upgrade ? kLastChance : kAdministrator;
      case kAdministrator:
        // Goes back past kDirectories, which would only make the directories again and return
        // here.
        return AdministratorScreen(window_, settings_) ? kStartupFiles : kPrinter;
      case kStartupFiles:
        return StartupFilesScreen(window_, settings_) ? kLastChance : kAdministrator;
      case kLastChance:
        if (LastChanceScreen(window_)) return kCopying;
        return settings_.upgrade ? kInstallDir : kStartupFiles;
      default:
        return step;
    }
  }

  // Decides between an upgrade and a new installation, and returns false when the user should
  // choose a directory again.
  bool ExamineInstallDir() {
    if (!DetectPreviousVersion(window_, settings_)) return false;
    if (!settings_.upgrade) return CheckInstallSpace(settings_.install_dir[0]);
    // An upgrade that went on without all of the old file would write over the rest.
    config_ = {};
    if (!ReadConfig(settings_.Installed(kConfigName))) return false;
    config_.DirsFromConfig(settings_);
    return true;
  }

  bool ReadConfig(const std::string& path) {
    using enum ConfigFile::Reading;
    const ConfigFile::Reading reading = config_.ReadCfgFile(path);
    if (reading == kCannotOpen) ShowMessage(text::kCannotReadConfig, {path});
    if (reading == kTooManyUnknown) {
      ShowMessage(text::kTooManyUnknown, {ConfigFile::kMaxUnknownLines});
    }
    // Too many unknown lines count as a failure too, since the file was not read to its end.
    return reading == kDone;
  }

  std::vector<std::string> DistributionFiles() const {
    const std::string root = settings_.source_root();
    return {root + kConfigName, dos::JoinPath(root, kTransports[settings_.transport].config_file)};
  }

  // Afresh, so that nothing stays of a transport or a directory that was chosen before.
  void ReadDistribution() {
    config_ = {};
    // A file that cannot be read is reported, but the questions go on; Install reads these files
    // again.
    for (const std::string& path : DistributionFiles()) ReadConfig(path);
  }

  bool AskPrinter() {
    // An earlier answer goes before the preset, so stepping back and forth does not lose it. The
    // copy keeps Esc from changing anything.
    PrinterSettings printer = settings_.printer.value_or(config_.Printer());
    if (!PrinterScreen(window_, printer)) return false;
    settings_.printer = printer;
    return true;
  }

  bool Install() {
    if (!AskForFirstDisk(settings_.source_drive)) return false;
    if (!settings_.upgrade) {
      // The disk may not have been in the drive until now, and no server runs on the presets.
      for (const std::string& path : DistributionFiles()) config_.ReadCfgFile(path);
      // Done for a new installation alone; an upgrade goes on with the configuration that
      // ExamineInstallDir read.
      config_.StoreSettings(settings_);
    }

    ScriptNames names = NamesFor(settings_);
    // Has to come before InstallFiles, which is given these names for its script.
    OfferDriverFile(settings_, names);
    // Stopping here leaves the start-up files and the configuration untouched.
    if (!InstallFiles("files.doc", names, settings_, window_)) return false;
    TypefaceStep(settings_.typeface_dir, [](std::string_view message) { ShowMessage(message); });
    // The server is still set up when the start-up files are not, but the end is no success.
    const bool starts_at_boot = settings_.upgrade || EditStartupFiles(settings_);
    if (!config_.WriteCfgFile(settings_)) {
      ShowMessage(text::kCannotWriteConfig, {settings_.Installed(kConfigName)});
      return false;
    }
    WriteTaskFile(settings_);
    window_.Clear();
    return starts_at_boot;
  }

  ui::Screen& window_;
  const bool drive_given_;
  Settings settings_;
  ConfigFile config_;
};

// Both windows live until Run has returned, so the title stays above all the screens.
Outcome RunUnderTitle(std::optional<char> source_drive) {
  ui::Screen& screen = ui::StatusScreen()->Clear();
  ui::Window title(ui::FrameAt(screen, 1, 1, 78, 5), WindowAttr);
  WriteLines(title, kCentred, 0, Text(text::kTitle));
  ui::Window window(MainFrame(), WindowAttr);
  return Installation(window, source_drive).Run();
}

}  // namespace

int RunInstaller(const std::vector<std::string_view>& arguments) {
  const CommandLine command_line = ParseCommandLine(arguments);
  SelectColours(command_line.colours);
  ui::SetButtonMarkers(true);
  ui::SetHelpViewer(ui::ShowHelp);
  HookCritErr();
  // Takes the critical error handler out again however this function is left.
  const ScopeExit unhook(UnhookCritErr);

  const Outcome outcome = RunUnderTitle(command_line.source_drive);
  // The install directory is the current one by now.
  if (outcome == Outcome::kDoneAndSetupWanted && !RunProgram({"setup.exe"})) {
    ShowMessage(text::kCannotRunSetup);
  }
  ui::CursorOn();
  return outcome == Outcome::kNotDone ? kNotInstalled : kInstalled;
}

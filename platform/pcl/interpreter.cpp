/*
 * Carries a print job from parsed commands to ejected pages. Each command ends in a reset, in the
 * macro being recorded, or in a chain of handlers that is tried until one claims it. Macros are
 * stored commands fed back into that chain, so they share the environment, cursor and page with
 * the job around them. A reset at the start gives the first page its format, and one at the end
 * prints what the last page holds.
 */
#include "platform/pcl/interpreter.h"

#include <algorithm>
#include <utility>

namespace pcl {
namespace {

// The values are the numbers that &fX carries, counted from 0, so the order must stay: 2 executes,
// 10 makes permanent.
enum MacroControl {
  kStartDefinition,
  kStopDefinition,
  kExecute,
  kCall,
  kEnableOverlay,
  kDisableOverlay,
  kDeleteAllMacros,
  kDeleteTemporaryMacros,
  kDeleteMacro,
  kMakeMacroTemporary,
  kMakeMacroPermanent,
};

// A printer allows a macro two levels below it, and the overlay as many again.
constexpr int kMaxMacroDepth = 6;

bool Resets(const Command& command) {
  return command.code == Code("E") ||
         (command.code == Code("%X") && command.number() == kUniversalExit);
}

}  // namespace

Interpreter::Interpreter(FontStore& fonts, DcxWriter& output, Progress& progress)
    : fonts_(fonts),
      output_(output),
      progress_(progress),
      page_(progress),
      patterns_(progress),
      plotter_(page_, fonts, progress, [this](int id) { return patterns_.Find(id); }),
      macros_(progress) {
  Reset();
}

void Interpreter::Run(Parser& parser) {
  if (parser.LooksLikePlainText()) SetUpForPlainText();
  for (Command command; parser.Next(command);) Take(command);
  if (recording_) progress_.Omit(Error::kTruncated);
  Reset();
}

void Interpreter::Take(const Command& command) {
  // Checked ahead of recording, so a reset ends a definition instead of becoming part of it, and
  // no macro can hold one.
  if (Resets(command)) {
    Reset();
    if (command.code != Code("E")) {
      // E keeps the defaults that PJL set; the universal exit puts them back, and the second Reset
      // starts a page in them.
      default_paper_ = kPapers;
      default_orientation_ = 0;
      Reset();
    }
  } else if (recording_) {
    Record(command);
  } else {
    Obey(command);
  }
}

// A command that nobody knows has no effect.
void Interpreter::Obey(const Command& command) {
  // HP-GL/2 knows no PCL but the way out of it.
  if (plotting_) {
    if (command.code == Command::kText) plotter_.Read(command.data);
    if (command.code == Code("%A")) LeavePlotter(command.number());
    return;
  }
  if (ObeyRaster(command)) return;
  // A raster stays open across its own commands alone; anything else, known or not, ends it before
  // it can move the cursor or the page.
  EndRaster();

  static constexpr bool (Interpreter::*kOthers[])(const Command&) = {
      &Interpreter::ObeyText,    &Interpreter::ObeyCursor,       &Interpreter::ObeyFontChoice,
      &Interpreter::ObeyFill,    &Interpreter::ObeyRasterSetup,  &Interpreter::ObeyPageSetup,
      &Interpreter::ObeyMargins, &Interpreter::ObeyPictureFrame, &Interpreter::ObeyJob};
  for (const auto obey : kOthers) {
    if ((this->*obey)(command)) return;
  }
}

bool Interpreter::ObeyJob(const Command& command) {
  switch (command.code) {
    case Command::kPjlSetting:
      SetDefault(command.data);
      break;
    case Code("%B"):
      EnterPlotter(command.number());
      break;
    case Code("&fY"):
      env_.macro_id = command.number();
      break;
    case Code("&fX"):
      ControlMacro(command.number());
      break;
    default:
      return false;
  }
  return true;
}

void Interpreter::Reset() {
  recording_.reset();
  if (plotting_) LeavePlotter(0);
  EndRaster();
  // The page goes out before anything is deleted, since its overlay may be a temporary macro that
  // still needs its fonts and patterns.
  EjectIfMarked();

  fonts_.downloads().Control(DownloadControl::kDeleteTemporary);
  patterns_.Control(DownloadControl::kDeleteTemporary);
  macros_.Control(DownloadControl::kDeleteTemporary);
  cursor_stack_.clear();
  plain_text_ = page_overflowed_ = false;
  SetEnvironment({});
  StartPageFormat(*default_paper_, default_orientation_);
}

void Interpreter::SetDefault(std::string_view setting) {
  constexpr std::string_view kPaperSetting = "PAPER=", kOrientationSetting = "ORIENTATION=";
  if (setting.starts_with(kPaperSetting)) {
    const auto paper =
        std::ranges::find(kPapers, setting.substr(kPaperSetting.size()), &Paper::name);
    if (paper != std::end(kPapers)) default_paper_ = paper;
  } else if (setting.starts_with(kOrientationSetting)) {
    default_orientation_ = setting.ends_with("=LANDSCAPE");
  }
  StartPageFormat(*default_paper_, default_orientation_);
}

// Nobody has prepared such a file for a printer: it is a PC's text, its lines may end in LF alone,
// and none of them may be lost over the edge.
void Interpreter::SetUpForPlainText() {
  plain_text_ = true;
  env_.fonts[0].symbol_set = kPc8;
  env_.feed_returns = true;
  env_.wrap = true;
}

void Interpreter::SetEnvironment(const Environment& environment) {
  env_ = environment;
  font_.reset();
}

void Interpreter::Record(const Command& command) {
  if (command.code == Code("&fX") && command.number() == kStopDefinition) return recording_.reset();
  recording_->push_back(command);
  // Recorded commands are not obeyed, so macro_id is still the one the definition began with.
  macros_.Charge(env_.macro_id, sizeof command + command.data.size());
}

void Interpreter::ControlMacro(int control) {
  const int id = env_.macro_id;
  switch (control) {
    case kStartDefinition:
      // The store and recording_ share one macro, which grows as commands arrive. Inside a macro
      // no definition starts, since Execute passes commands straight to Obey and none would reach
      // Record.
      if (macro_depth_ == 0) macros_.Put(id, recording_ = std::make_shared<Macro>());
      return;
    case kExecute:
      return Execute(id);
    case kCall:
      return Call(id);
    case kEnableOverlay:
      overlay_id_ = id;
      return;
    case kDisableOverlay:
      return overlay_id_.reset();
    case kDeleteAllMacros:
      return macros_.Control(DownloadControl::kDeleteAll);
    case kDeleteTemporaryMacros:
      return macros_.Control(DownloadControl::kDeleteTemporary);
    case kDeleteMacro:
      return macros_.Control(DownloadControl::kDelete, id);
    case kMakeMacroTemporary:
      return macros_.Control(DownloadControl::kMakeTemporary, id);
    case kMakeMacroPermanent:
      return macros_.Control(DownloadControl::kMakePermanent, id);
  }
}

void Interpreter::Execute(int macro_id) {
  // This reference keeps the macro alive if one of its own commands deletes it.
  const std::shared_ptr<const Macro> macro = macros_.Find(macro_id);
  if (!macro) return;
  // Six nested macros run and a seventh fails, which also stops a macro that calls itself.
  if (macro_depth_ == kMaxMacroDepth) return progress_.Fail(Error::kTooComplex);

  ++macro_depth_;
  for (const Command& command : *macro) {
    if (!progress_.going()) break;
    Obey(command);
    progress_.Work(1 + command.data.size() / 16);
  }
  EndRaster();
  --macro_depth_;
}

// The macro's settings end with it; where it leaves the cursor does not.
void Interpreter::Call(int macro_id) {
  const Environment saved = env_;
  Execute(macro_id);
  // Turns the cursor back into the caller's direction, so that it keeps its place on the sheet;
  // the margins turned with it are overwritten next.
  SetDirection(saved.direction);
  SetEnvironment(saved);
}

// It runs in the default settings, whatever the page's own have become.
void Interpreter::PrintOverlay() {
  if (!overlay_id_) return;
  const Environment saved = env_;
  const Point cursor = cursor_;
  SetEnvironment({});
  env_.registration = saved.registration;
  ResetMargins();
  Home();

  // Until this is cleared, page ejection and format changes do nothing, so an overlay can neither
  // print its page nor start itself again.
  in_overlay_ = true;
  Execute(*overlay_id_);
  in_overlay_ = false;

  if (plotting_) LeavePlotter(0);
  SetEnvironment(saved);
  cursor_ = cursor;
}

}  // namespace pcl

/*
 * Turns the command line into Options. Each argument is upper-cased and matched whole, so /CREATE
 * is not mistaken for /CREATEDB, and the first one that is not understood ends the program.
 */
#include "server/core/startup/options.h"

#include <algorithm>

#include "base/text.h"
#include "server/core/failure.h"
#include "server/core/log.h"

namespace {

constexpr uint16_t kFatalUnknownFlag = 6;

constexpr struct Flag {
  std::string_view name;
  bool StartupOptions::*option;
} kFlags[] = {
    {"/CREATEDB", &StartupOptions::create_db}, {"/CREATE", &StartupOptions::create},
    {"/RESTART", &StartupOptions::restart},    {"/OVERRIDE", &StartupOptions::override_failures},
    {"/BW", &StartupOptions::monochrome},      {"/TEST", &StartupOptions::test},
    {"/WIPE", &StartupOptions::wipe},          {"/REINDEX", &StartupOptions::reindex},
    {"/NOKEYS", &StartupOptions::no_keys},
};

bool TakeFlag(std::string_view flag) {
  constexpr std::string_view kFitWithLetter = "/FIT:";
  if (const auto found = std::ranges::find(kFlags, flag, &Flag::name); found != std::end(kFlags)) {
    Options.*found->option = true;
  } else if (flag == "/FIT" || flag == kFitWithLetter) {
    // A bare /FIT and a /FIT: without a letter both mean 'A'. /FIT:b arrives in capitals and gives
    // 'B'; whatever follows the letter is ignored.
    Options.fit = 'A';
  } else if (flag.starts_with(kFitWithLetter)) {
    Options.fit = flag[kFitWithLetter.size()];
  } else {
    return false;
  }
  return true;
}

}  // namespace

void ParseCommandLine(std::span<const std::string> arguments) {
  // Goes from last to first, so for a repeated option the leftmost wins: /FIT:A /FIT:B leaves 'A'.
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
    if (TakeFlag(ToUpper(*argument))) continue;
    Print("ERROR: Unknown flag '%s'.\n", argument->c_str());
    Print("   Usage: ZOR_xxx /CREATEDB /RESTART /OVERRIDE /BW /TEST /FIT /WIPE /REINDEX\n");
    FatalExit(kFatalUnknownFlag);
  }
}

// INSTALL [/bw] [drive:]
#include "install/flow.h"
#include "install/ui/resource.h"
#include "platform/pc/host.h"

int main(int argc, char** argv) {
  pc::Boot();
  // A signal answers every question with Esc, and so never cuts a step short.
  pc::CatchSignals([] {});
  ui::AppScreen screen;
  ui::LoadResource(screen, {dos::OwnProgramPath().value_or("INSTALL")});
  const int exit_code = RunInstaller({argv + 1, argv + argc});
  ui::FreeResource();
  return exit_code;
}

// The installer's screens, in their order. Each fills the main window, shows the present settings
// and changes them. False means Esc or CANCEL: one screen back.
#pragma once

#include "install/settings.h"
#include "install/ui/screen.h"

bool WelcomeScreen(ui::Screen& window);
bool SourceDriveScreen(ui::Screen& window, Settings& settings);
bool InstallDirScreen(ui::Screen& window, Settings& settings);
// Decides between an upgrade and a new installation, and asks only before an upgrade.
bool DetectPreviousVersion(ui::Screen& window, Settings& settings);

// ---- Of a new installation only

bool TransportScreen(ui::Screen& window, Settings& settings);
bool SortOrderScreen(ui::Screen& window, Settings& settings);
bool PrinterScreen(ui::Screen& window, PrinterSettings& printer);
bool AdministratorScreen(ui::Screen& window, Settings& settings);
bool StartupFilesScreen(ui::Screen& window, Settings& settings);

// ---- Before and after the copying

bool LastChanceScreen(ui::Screen& window);
void ReadmeStep(ui::Screen& window, const Settings& settings);
// True when the operator wants to run the setup program.
bool FinishScreen(ui::Screen& window);
void UpgradeDoneScreen(ui::Screen& window);

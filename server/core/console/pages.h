// What the console's six pages show.
#pragma once

#include "server/core/console/screen.h"

inline constexpr int kUserRows = 10;
inline constexpr int kDeviceRows = 8;

// Each draws the whole of its page on a cleared window. `first` is the slot or the board at the
// top.
void DrawUsersPage(ConsoleWindow& window, int first);
void DrawStatusPage(ConsoleWindow& window);
void DrawDevicesPage(ConsoleWindow& window, int first);
void DrawEnginesPage(ConsoleWindow& window);
void DrawHelpPage(ConsoleWindow& window);

// The network page is not cleared between redraws: each adds a bar to its graph.
void StartNetworkPage(ConsoleWindow& window);
void AddNetworkBar(ConsoleWindow& window);

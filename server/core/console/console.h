// The operator's console: a title, one of six pages, and the log.
#pragma once

#include <string_view>

#include "platform/pc/keyboard.h"
#include "server/core/config/server_config.h"

inline bool ConsoleOpen = false;

// False when there is no memory for the windows. The server can run without them.
bool OpenConsole();
void CloseConsole();

enum class Page { kUsers, kStatus, kDevices, kEngines, kNetwork, kHelp };
void ConsolePage(Page page);
void RedrawTitle();
void RedrawPage();
// Moves among the pages, and within one.
void ConsoleKey(kbd::Key key);

// Once a second: the session watchdog, the saving of the queue state, the search for a PCL job,
// and the redraw.
void ConsoleRefresh();

// A key of the operator's.
void ConsoleCommand(kbd::Key key);
// The operator's immediate shut-down from outside the console, by the signal named: nothing is
// asked, and the log says what stopped the server.
void StopOnSignal(std::string_view signal);

void WriteLogWindow(std::string_view text, ConsoleColour colour);

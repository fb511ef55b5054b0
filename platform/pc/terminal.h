// The host terminal's modes, and the promise that they are put back: at exit, and when a signal
// kills the process. Only the display and the keyboard use this.
#pragma once

#include <string_view>

namespace terminal {

// Whether standard input and standard output are both a terminal.
bool Present();

// Until Release(), every key arrives at once and unechoed, Ctrl-C, Ctrl-S and Ctrl-Z too.
void Hold();
void Release();
bool Held();

// What a dying process must send to undo its drawing modes.
void SetLastWords(std::string_view control_sequences);

// Does nothing unless the terminal is held. Release() ends the reports.
void ReportMouse(bool wanted);

// Whether output would be taken now. A terminal that has stalled or hung up takes none.
bool TakesOutput();
bool HasHungUp();

}  // namespace terminal

// The session watchdog, for workstations that have gone without logging out.
#pragma once

// Ends every session that has been silent for too long. Key dog switches it on.
void DropSilentSessions();

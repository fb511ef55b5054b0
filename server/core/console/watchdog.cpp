/*
 * Compares each used slot's last activity with its time limit, and ends and clears the sessions
 * that have passed it.
 */
#include "server/core/console/watchdog.h"

#include <algorithm>

#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/core/program.h"
#include "server/core/requests/session.h"

void DropSilentSessions() {
  if (Config.dog == 0) return;
  for (int slot = 1; slot <= kMaxSessions; ++slot) {
    SessionRec& session = Sessions[slot];
    // Signed, so that setting the clock back drops nobody.
    const int32_t silent = ServerTime() - session.LastActivity;
    // The session's own sum is held between the program's minimum and an hour, so a sum of zero
    // still gets the minimum.
    const int32_t limit = std::clamp<int32_t>(session.WatchdogSecs + session.WatchdogGrace,
                                              Program.min_watchdog_secs, kSecondsPerHour);
    if (session.Mailbox == 0 || silent <= limit) continue;
    Log("!WATCHDOG : Terminating session : %.3d", slot);
    if (OpenSessions < 1 || OpenSessions > kMaxSessions) {
      Log("!unexpected : OpenSessions : %d", OpenSessions);
    }
    DropSession(slot);
    // Mailbox becomes 0, so later passes skip the slot.
    session = {};
  }
}

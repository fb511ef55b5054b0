// One-line notices that pop up on users' screens, where the network can carry them.
#pragma once

#include <string_view>

#include "server/core/config/server_config.h"
#include "server/core/server_limits.h"

void NotifyUser(MailboxId mailbox, std::string_view text);
void NotifyAllUsers(std::string_view text);  // those who are logged in
void NotifyAdmins(std::string_view text);    // those of key adm

// News of the server itself: for the administrators and, as key usn says, for everybody.
inline void NotifyServerStatus(std::string_view text) {
  if (Config.usn & kUsnServerStatus) NotifyAllUsers(text);
  NotifyAdmins(text);
}

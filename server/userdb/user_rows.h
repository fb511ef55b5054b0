// Inside the user database: the work on rows of USERS that login, routing and profiles share.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/server_limits.h"
#include "server/userdb/schema.h"

// A new mailbox gets the first free number above this.
inline MailboxId MailboxCounter = 0;

constexpr bool IsUserMailbox(MailboxId mailbox) { return mailbox >= 1 && mailbox <= kMaxUsers; }

// Whether the name can stand for one user only, and be written into a log line as it is: it has
// no blank at either end, no control character, and fits the field.
bool IsUserName(std::string_view name);

// Each reads the row into `Users`, and returns whether there is one.
bool ReadUserByName(std::string_view name);
bool ReadUserByMailbox(MailboxId mailbox);

// The mailbox of the row that has just been read, which stays in the buffer. A user who has none
// yet gets one, with its directory and an entry in the phone book. 0 when that fails.
MailboxId UserMailbox();

// Whether another user may be added.
bool RoomForUser();

// Fills the buffer with a user who has the default boards.
void BeginNewUser(std::string_view name, int16_t rights);
// Both log a failure, unless it is only that the name is taken.
tables::Code AppendUser();
tables::Code UpdateUser();

void EnsureServerUser();

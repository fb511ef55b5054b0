// The registry of users: finding one, giving them a mailbox, adding and removing them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/server_limits.h"

// The rows of USERS, without the server's own.
int UserCount();

// The mailbox of the user with this name in any letter case, or 0. A user who has none yet gets
// one.
MailboxId FindUser(std::string_view name);

// The mailbox that a received fax or a message with this address is for, or 0.
MailboxId FindRecipient(std::string_view destination);

// For each text, whether a user other than `own` answers to it, in any letter case, as his Name,
// FaxName or Routing: a user who took it on would receive that one's faxes and messages. One pass
// over the table serves them all. The current record of USERS moves, but its buffer stays as it is.
std::vector<bool> AnsweredByOthers(std::span<const std::string_view> texts, MailboxId own);

std::string UserName(MailboxId mailbox);  // "Unknown" when nobody has that mailbox
// The session's while the user is logged in, else the stored ones, else 0.
uint16_t UserRights(MailboxId mailbox);
uint32_t UserSendBoards(MailboxId mailbox);

// The slot in which the user is logged in, or 0.
uint8_t SessionOfMailbox(MailboxId mailbox);

// With `clean`, whatever the directory held goes to DELETED first.
void MakeMailboxDir(MailboxId mailbox, bool clean);
void RemoveMailboxDir(MailboxId mailbox);

// Adds a user with a mailbox. One who exists is left as they are, and that counts as success.
// The caller keeps UserCount() below kMaxUsers.
bool AddUser(std::string_view name, std::string_view password, int16_t rights);

// Tells the user and ends their session. Returns whether they were logged in.
bool DisconnectUser(MailboxId mailbox);
// Removes the user with their events, files and phone-book entries. Returns whether there was one.
bool DeleteUser(MailboxId mailbox);
void DeleteBlankUsers();

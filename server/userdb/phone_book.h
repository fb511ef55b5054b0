// The phone book that the workstations share, and its groups.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/requests/packet.h"
#include "server/core/requests/results.h"
#include "server/core/requests/session.h"

// These send their own reply.
void PhonebookOpen(const SessionRec& session, RequestPacket& packet);
void PhonebookInfo(const SessionRec& session, RequestPacket& packet);
void PhonebookGet(const SessionRec& session, RequestPacket& packet);
void PhonebookNext(const SessionRec& session, RequestPacket& packet);
void GroupList(const SessionRec& session, RequestPacket& packet);

// These return the result for AX.
Result PhonebookClose(const SessionRec& session, RequestPacket& packet);
Result PhonebookAdd(const SessionRec& session, RequestPacket& packet);  // BX := the entry's ID
Result PhonebookDelete(const SessionRec& session, RequestPacket& packet);
Result GroupAddMember(const SessionRec& session, RequestPacket& packet);
Result GroupRemoveMember(const SessionRec& session, RequestPacket& packet);

// Closes the user's browse sessions.
void PhonebookCloseAll(MailboxId mailbox);

// The entries, without the server's own.
int PhonebookCount();

struct PhoneNumber {
  std::string_view country, area, number;
};

// An entry that everybody sees and the server owns. Returns whether it was added.
bool AddSharedEntry(std::string_view name, std::string_view company, const PhoneNumber& fax,
                    const PhoneNumber& voice, int16_t file_transfer_flag);

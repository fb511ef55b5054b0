// Inside the user database: the rows of PHONE, who may see and change them, and those that the
// server makes itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/requests/session.h"
#include "server/userdb/schema.h"

// Field Type; 0 is none.
inline constexpr int16_t kOrdinaryEntry = 1;
inline constexpr int16_t kGroupEntry = 2;
inline constexpr int16_t kUserEntry = 4;

// Field Status.
inline constexpr int16_t kPrivateEntry = 0;
inline constexpr int16_t kPublicEntry = 1;
inline constexpr int16_t kSharedEntry = 2;  // everybody sees it, only its owner changes it

inline constexpr int16_t kServerEntryId = 32767;
inline constexpr int16_t kHighestEntryId = 32766;

// A new entry gets the first free ID above this.
inline uint16_t EntryIdCounter = 0;

// All that follows works on the buffer of `Phone`, unless it is given another.

inline bool IsGroup(const TableCursor& entry) { return entry.GetShort(Phone.type) == kGroupEntry; }
bool PhonebookVisible(const TableCursor& entry, const SessionRec& session, bool deleting);
bool MayChangeEntry(const TableCursor& entry, const SessionRec& session);

bool ReadEntry(uint16_t id);
bool ReadServerEntry();

// Fills the buffer with what every new entry has.
void BeginNewEntry(int16_t type, int16_t status);
// Appends it under a free ID.
tables::Code AppendEntry();

// Deletes the entry that has just been read; a group loses its members first.
bool DeleteEntry();
bool DeleteEntriesOf(MailboxId owner);
bool DeleteMembers(int16_t group_id);

// The entry by which messages reach a user.
void AddUserEntry(std::string_view name, MailboxId mailbox);
void EnsureServerEntry();

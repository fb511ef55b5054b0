/*
 * Finds, creates and updates rows of the user table through the one record buffer of `Users`. The
 * functions work on whatever row that buffer holds, so a caller first reads a user or begins a new
 * one, then changes fields, then calls UpdateUser or AppendUser. A user's mailbox number is given
 * out only when UserMailbox first asks for it, under a transaction and a record lock. Zero stands
 * for success in the table codes but for failure in a mailbox number.
 */
#include "server/userdb/user_rows.h"

#include <algorithm>
#include <string>

#include "base/text.h"
#include "platform/pc/dos.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/userdb/phone_entries.h"
#include "server/userdb/users.h"

namespace {

tables::Code Logged(const char* operation, tables::Code result) {
  // A key violation is passed on without a log entry, so the caller has to deal with a name that
  // is already taken.
  if (result && result != tables::kKeyViolation) Log("!%s=%d", operation, result);
  return result;
}

// An event that was busy when its owner was removed must not pass to a newcomer.
bool OwnsEvents(MailboxId mailbox) {
  for (EventId e = 1; e <= HighestEvent; ++e) {
    if (EventExists(e) && EvOwner[e] == mailbox) return true;
  }
  return false;
}

MailboxId AllocateMailbox() {
  Transaction transaction(Users);
  // Another server may have been quicker.
  if (Logged("UserUpdate", transaction.LastError()) || Users.GetRecord()) return 0;
  if (IsUserMailbox(Users.Mailbox())) return Users.Mailbox();

  RecordLock user(Users);
  if (Logged("UserUpdate", user.LastError())) return 0;
  const MailboxId mailbox = NextFreeId(Users, Users.mailbox, MailboxCounter, kMaxUsers, OwnsEvents);
  // The search for a free number runs on the same cursor, so the locked row is sought out and read
  // again before it is changed.
  if (mailbox == 0 || user.GotoLocked() || Users.GetRecord()) return 0;

  // The directory comes first, so that no stop leaves the user with a predecessor's files.
  MakeMailboxDir(mailbox, true);
  Users.PutShort(Users.mailbox, mailbox);
  Users.PutDate(Users.first_login, ServerGetDate());
  if (UpdateUser() || Logged("UserUpdate", transaction.Commit())) return 0;
  // Comes after the commit, so that a failed one adds no entry.
  AddUserEntry(Users.GetAlpha(Users.name), mailbox);
  return mailbox;
}

void PutDefaults(int16_t rights) {
  Users.PutShort(Users.rights, rights);
  Users.PutLong(Users.in_board, Config.drb);
  Users.PutLong(Users.out_board, Config.dsb);
}

}  // namespace

bool IsUserName(std::string_view name) {
  constexpr char kDelete = 0x7F;
  // Without the cast, characters from 0x80 up would be negative where char is signed, and would
  // count as control characters.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < ' ' || c == kDelete; };
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         std::ranges::none_of(name, control) && Users.name.Fits(name);
}

bool ReadUserByName(std::string_view name) {
  // The Name field is kept in upper case, hence the conversion.
  return !name.empty() && Users.Find(Users.name, ToUpper(name));
}

bool ReadUserByMailbox(MailboxId mailbox) {
  // Each of the servers that share the table has a row with that number.
  if (mailbox == kServerMailbox && Users.Find(Users.name, Config.svn)) return true;
  return mailbox != 0 && Users.Find(Users.mailbox, mailbox);
}

MailboxId UserMailbox() {
  if (Users.Mailbox() == kServerMailbox) return kServerMailbox;
  // A failed allocation gives 0, for which no directory is made.
  const MailboxId mailbox = IsUserMailbox(Users.Mailbox()) ? Users.Mailbox() : AllocateMailbox();
  // A user whom another server or tool has added has no directory here yet.
  if (mailbox != 0 && !dos::IsDirectory(MailboxDir(mailbox))) MakeMailboxDir(mailbox, false);
  return mailbox;
}

bool RoomForUser() {
  // Counted first, because the error asked for next is that of the count.
  const int count = UserCount();
  return !Logged("NRecs/Result", Users.LastError()) && count < kMaxUsers;
}

// Fills only the buffer and leaves the mailbox unset. The name is stored as given, so it must come
// in upper case for ReadUserByName to find it.
void BeginNewUser(std::string_view name, int16_t rights) {
  Users.Empty();
  Users.PutAlpha(Users.name, name);
  PutDefaults(rights);
}

tables::Code AppendUser() { return Logged("UserAppend", Users.Append()); }
tables::Code UpdateUser() { return Logged("UserUpdate", Users.Update()); }

void EnsureServerUser() {
  const bool known = Users.Find(Users.name, Config.svn);
  if (known) {
    // A known server user gets its rights and boards from the configuration again at each call,
    // but keeps its first login.
    PutDefaults(Config.deu);
  } else {
    BeginNewUser(Config.svn, Config.deu);
    Users.PutDate(Users.first_login, ServerGetDate());
  }
  Users.PutShort(Users.mailbox, kServerMailbox);
  Users.PutDate(Users.last_login, ServerGetDate());
  if (known) {
    UpdateUser();
  } else {
    AppendUser();
  }
}

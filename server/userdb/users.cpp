/*
 * Works on the one record buffer of USERS: a lookup reads a row into it, and UserMailbox, the
 * field getters and DeleteUserRow then use whichever row was read last. A further lookup in
 * between would make them act on another user. Rights, send boards and slots are looked for in
 * Sessions first, so a user who is logged in is answered for without touching the buffer. Removal
 * runs from the session through events, directory and phone book to the row.
 */
#include "server/userdb/users.h"

#include <algorithm>

#include "base/text.h"
#include "platform/pc/dos.h"
#include "server/core/clock.h"
#include "server/core/events/event_store.h"
#include "server/core/failure.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/requests/session.h"
#include "server/userdb/notices.h"
#include "server/userdb/phone_entries.h"
#include "server/userdb/routing_pattern.h"
#include "server/userdb/user_rows.h"

namespace {

constexpr int kNonUserRows = 1;  // the server's

// Walks the rows marked as patterns and leaves the first that fits in the buffer. When several
// fit, their order in the table decides.
bool ReadUserByPattern(std::string_view destination) {
  for (SearchMode mode = SearchMode::kFirst; Users.Find(Users.reg_exp, 1, mode);
       mode = SearchMode::kNext) {
    if (PatternFound(Users.GetAlpha(Users.routing), destination)) return true;
  }
  return false;
}

// Returns whether all of them went.
bool WipeEventsOf(MailboxId mailbox) {
  bool all = true;
  // An event that cannot be wiped does not stop the walk; the rest still go.
  for (EventId e = HighestEvent; e >= 1; --e) {
    if (EventExists(e) && EvOwner[e] == mailbox && WipeEvent(e) != kDone) all = false;
  }
  return all;
}

// The row goes last: while it stands, nobody else can be given the number and what is left of it.
bool DeleteUserRow() {
  RecordLock user(Users);
  if (user.Failed()) return false;
  // A row that was never given a mailbox has nothing else to its name, so only the row is deleted.
  if (const MailboxId mailbox = Users.Mailbox(); IsUserMailbox(mailbox)) {
    DisconnectUser(mailbox);
    // An event that is busy needs its files to the end.
    if (WipeEventsOf(mailbox)) RemoveMailboxDir(mailbox);
    if (!DeleteEntriesOf(mailbox)) return false;
  }
  // The steps above may have moved the current record, so the locked one is made current again.
  // Both calls return 0 for success.
  return !user.GotoLocked() && !Users.DeleteRecord();
}

}  // namespace

// A table without even the server's row would otherwise count as -1.
int UserCount() { return std::max(Users.RecordCount() - kNonUserRows, 0); }

MailboxId FindUser(std::string_view name) { return ReadUserByName(name) ? UserMailbox() : 0; }

MailboxId FindRecipient(std::string_view destination) {
  // It would be equal to every routing text that has been left blank.
  if (destination.empty()) return 0;
  // The first hit wins and leaves its row in the buffer: a destination that is one user's name and
  // fits another's pattern goes to the first.
  const bool found = Users.Find(Users.routing, destination) || ReadUserByName(destination) ||
                     ReadUserByPattern(destination) || Users.Find(Users.fax_name, destination);
  return found ? UserMailbox() : 0;
}

std::vector<bool> AnsweredByOthers(std::span<const std::string_view> texts, MailboxId own) {
  std::vector<bool> answered(texts.size());
  if (std::ranges::all_of(texts, IsBlank)) return answered;
  TableCursor row = Users.SecondBuffer();
  for (tables::Code moved = row.First(); !moved; moved = row.Next()) {
    // Rows without a mailbox hold 0, so an `own` of 0 must not be compared, or they would be
    // skipped.
    if (own != 0 && static_cast<MailboxId>(row.GetShort(Users.mailbox)) == own) continue;
    for (const FieldRef* field : {&Users.name, &Users.fax_name, &Users.routing}) {
      const std::string stored = row.GetAlpha(*field);
      for (size_t i = 0; i < texts.size(); ++i) {
        if (!IsBlank(texts[i]) && EqualsNoCase(Trim(stored), Trim(texts[i]))) answered[i] = true;
      }
    }
  }
  return answered;
}

std::string UserName(MailboxId mailbox) {
  return ReadUserByMailbox(mailbox) ? Users.GetAlpha(Users.name) : "Unknown";
}

uint16_t UserRights(MailboxId mailbox) {
  if (const uint8_t slot = SessionOfMailbox(mailbox)) return Sessions[slot].Rights;
  return ReadUserByMailbox(mailbox) ? Users.GetShort(Users.rights) : 0;
}

uint32_t UserSendBoards(MailboxId mailbox) {
  if (const uint8_t slot = SessionOfMailbox(mailbox)) return Sessions[slot].OutBoard;
  return ReadUserByMailbox(mailbox) ? Users.GetLong(Users.out_board) : 0;
}

uint8_t SessionOfMailbox(MailboxId mailbox) {
  // Otherwise 0 would match a slot that nobody is using.
  if (mailbox == 0) return 0;
  const auto found = std::ranges::find(Sessions, mailbox, &SessionRec::Mailbox);
  return found == Sessions.end() ? 0 : SlotOf(*found);
}

void MakeMailboxDir(MailboxId mailbox, bool clean) {
  if (!Holds(mailbox <= kScratchMailbox, mailbox)) return;
  if (clean) RemoveMailboxDir(mailbox);
  // The group's directory comes first, since the mailbox's lies inside it.
  dos::MakeDir(GroupDir(mailbox));
  dos::MakeDir(MailboxDir(mailbox));
}

void RemoveMailboxDir(MailboxId mailbox) {
  const std::string directory = MailboxDir(mailbox);
  if (!dos::IsDirectory(directory)) return;
  UnlinkMatching(dos::JoinPath(directory, "*.*"));
  RemoveDir(directory);
}

bool AddUser(std::string_view name, std::string_view password, int16_t rights) {
  if (!IsUserName(name)) return false;
  BeginNewUser(ToUpper(name), rights);
  // 0 marks a row without a mailbox, so that FindUser below gives it one.
  Users.PutShort(Users.mailbox, 0);
  Users.PutShort(Users.reg_exp, 0);
  Users.PutAlpha(Users.password, password);
  Users.PutDate(Users.first_login, ServerGetDate());
  Users.PutDate(Users.last_login, ServerGetDate());
  // The result can be ignored: if the name is taken, FindUser reads the existing row over this one
  // and succeeds.
  AppendUser();
  return FindUser(name) != 0;
}

bool DisconnectUser(MailboxId mailbox) {
  const uint8_t slot = SessionOfMailbox(mailbox);
  if (slot == 0) return false;
  NotifyUser(mailbox, "Talvex: your fax server connection has been terminated");
  EndSession(slot);
  return true;
}

bool DeleteUser(MailboxId mailbox) {
  return IsUserMailbox(mailbox) && ReadUserByMailbox(mailbox) && DeleteUserRow();
}

void DeleteBlankUsers() {
  // A failed delete must end the loop, or the same row would be found for ever.
  while (Users.Find(Users.name, "") && DeleteUserRow()) {
  }
}

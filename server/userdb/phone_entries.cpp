#include "server/userdb/phone_entries.h"

#include "base/text.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/userdb/phone_book.h"

namespace {

constexpr int16_t kDefaultTime = 0x6363;

void PutNumber(const PhoneTable::NumberFields& fields, const PhoneNumber& number) {
  Phone.PutAlpha(fields.country, number.country);
  Phone.PutAlpha(fields.area, number.area);
  Phone.PutAlpha(fields.number, number.number);
}

}  // namespace

bool PhonebookVisible(const TableCursor& entry, const SessionRec& session, bool deleting) {
  const MailboxId owner = entry.GetShort(Phone.owner);
  if (owner == 0) return false;
  switch (entry.GetShort(Phone.status)) {
    case kPublicEntry:
      return true;
    case kSharedEntry:
      return !deleting || owner == session.Mailbox;
    case kPrivateEntry:
      return owner == session.Mailbox;
    default:
      return false;
  }
}

bool MayChangeEntry(const TableCursor& entry, const SessionRec& session) {
  return (session.Rights & kRightEditPhoneBook) || PhonebookVisible(entry, session, true);
}

bool ReadEntry(uint16_t id) { return Phone.Find(Phone.id, id); }

// By its key, since each of the servers that share the table has an entry with that ID.
bool ReadServerEntry() {
  Phone.Empty();
  Phone.PutAlpha(Phone.name, Config.svn);
  Phone.PutShort(Phone.owner, 0);
  return Phone.FindKey(PhoneTable::kKeyFields);
}

void BeginNewEntry(int16_t type, int16_t status) {
  Phone.Empty();
  Phone.PutShort(Phone.type, type);
  Phone.PutShort(Phone.status, status);
  Phone.PutShort(Phone.time, kDefaultTime);
}

tables::Code AppendEntry() {
  Transaction transaction(Phone);
  if (transaction.Failed()) return transaction.LastError();
  if (NextFreeId(Phone, Phone.id, EntryIdCounter, kHighestEntryId) == 0) return tables::kOutOfRange;
  return Phone.Append() ? Phone.LastError() : transaction.Commit();
}

bool DeleteEntry() {
  if (IsGroup(Phone) && !DeleteMembers(Phone.GetShort(Phone.id))) return false;
  return !Phone.DeleteRecord();
}

bool DeleteEntriesOf(MailboxId owner) {
  for (SearchMode mode = SearchMode::kFirst; Phone.Find(Phone.owner, owner, mode);
       mode = SearchMode::kNext) {
    if (!DeleteEntry()) return false;
  }
  return Phone.LastError() == tables::kNotFound;
}

bool DeleteMembers(int16_t group_id) {
  Transaction transaction(Group);
  for (SearchMode mode = SearchMode::kFirst; Group.Find(Group.id, group_id, mode);
       mode = SearchMode::kNext) {
    if (transaction.Failed() || Group.DeleteRecord()) return false;
  }
  return Group.LastError() == tables::kNotFound && !transaction.Commit();
}

void AddUserEntry(std::string_view name, MailboxId mailbox) {
  // Cut short, it would lose its brace and be dialled as a number.
  const std::string address = '{' + std::string(name) + '}';
  if (!Phone.fax.number.Fits(address)) return;
  BeginNewEntry(kUserEntry, kSharedEntry);
  Phone.PutAlpha(Phone.name, name);
  Phone.PutAlpha(Phone.fax.number, address);
  Phone.PutShort(Phone.owner, mailbox);
  AppendEntry();
}

bool AddSharedEntry(std::string_view name, std::string_view company, const PhoneNumber& fax,
                    const PhoneNumber& voice, int16_t file_transfer_flag) {
  // An entry without a name can be neither found nor picked by anyone.
  if (IsBlank(name)) return false;
  BeginNewEntry(kOrdinaryEntry, kSharedEntry);
  Phone.PutAlpha(Phone.name, name);
  Phone.PutAlpha(Phone.company, company);
  PutNumber(Phone.fax, fax);
  PutNumber(Phone.voice, voice);
  Phone.PutShort(Phone.bft_flag, file_transfer_flag);
  Phone.PutDate(Phone.revised, ServerGetDate());
  Phone.PutShort(Phone.owner, kServerMailbox);
  return !AppendEntry();
}

void EnsureServerEntry() {
  const bool known = ReadServerEntry();  // else its key is in the buffer
  Phone.PutShort(Phone.id, kServerEntryId);
  Phone.PutShort(Phone.type, kOrdinaryEntry);
  for (const PhoneTable::NumberFields* number : {&Phone.fax, &Phone.voice}) {
    Phone.PutAlpha(number->country, Config.cco);
    Phone.PutAlpha(number->area, Config.aco);
  }
  Phone.PutShort(Phone.status, Config.vis);
  Phone.PutDate(Phone.revised, ServerGetDate());
  const tables::Code result = known ? Phone.Update() : Phone.Append();
  if (result) Log("PBAddError=%d", result);
}

#include "server/userdb/phone_book.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/transport/xp.h"
#include "server/userdb/phone_entries.h"
#include "server/userdb/tlv.h"

namespace {

constexpr int kMaxBrowses = 24;
constexpr uint8_t kAnnouncedBrowses = 25;
constexpr size_t kMaxTags = 31;
constexpr size_t kMaxSelectorSize = 79;
constexpr uint16_t kLastPosition = 0xFFFF;

constexpr uint8_t kDefaultTags[] = {kTagName, kTagVoice,   kTagFax,     kTagType,      kTagPosition,
                                    kTagId,   kTagCompany, kTagBftFlag, kTagAuditInfo, kTagTime};

struct BrowseSession {
  MailboxId owner = 0;  // 0 while the slot is free
  std::vector<uint8_t> tags;
  int32_t last_record = 0;  // all share one cursor, so each remembers where it was
};

std::array<BrowseSession, kMaxBrowses + 1> browses;  // by handle; 0 is none
uint16_t revision = 0;

BrowseSession* BrowseOf(uint16_t handle, MailboxId owner) {
  const bool valid = handle >= 1 && handle <= kMaxBrowses && browses[handle].owner == owner;
  return valid ? &browses[handle] : nullptr;
}

void Reply(RequestPacket& packet, Result result, ConstBytes data = {}) {
  packet.ax = result;
  std::ranges::copy(data, packet.data);
  XP_Report(packet, kThroughDx + data.size());
}

// Answers with the row that has just been read. Returns whether it fitted.
bool ReplyWithEntry(RequestPacket& packet, PhonebookTag outer, ConstBytes tags) {
  const std::vector<uint8_t> block = TlvEncodeFields(outer, tags);
  const bool fits = block.size() < kPacketDataSize;
  Reply(packet, fits ? kDone : kBadSelector, fits ? block : ConstBytes());
  return fits;
}

// Why the last search or move found no row.
Result Missing(Result not_there) {
  switch (Phone.LastError()) {
    case tables::kNotFound:
    case tables::kOutOfRange:
    case tables::kEndOfTable:
    case tables::kStartOfTable:
      return not_there;
    default:
      return kTableFailure;
  }
}

// ---- Browsing

// Nothing for a list that is malformed or too long.
std::optional<ConstBytes> RequestedTags(ConstBytes data) {
  const std::optional<ConstBytes> list = TlvFind(data, kTagList);
  if (!list) return data[0] == kTagList ? list : ConstBytes(kDefaultTags);
  const ConstBytes tags(list->begin(), std::ranges::find(*list, 0));
  return tags.size() <= kMaxTags ? std::optional(tags) : std::nullopt;
}

bool ReadPosition(uint16_t n) {
  if (n != 1 && (n == kLastPosition || n == PhonebookCount())) return !Phone.Last();
  return !Phone.GotoRecord(n) && !Phone.GetRecord();
}

Result ReadSelected(ConstBytes data) {
  std::optional<ConstBytes> selector = TlvFind(data, kTagSelector);
  if (!selector || selector->size() > kMaxSelectorSize) return kBadSelector;
  const std::optional<TlvItem> item = TlvRead(*selector);
  if (!item) return kBadSelector;

  const bool is_short = item->value.size() == sizeof(le16);
  bool found;
  if (item->tag == kTagName) {
    found = Phone.FindClosest(Phone.name, AsText(item->value));
  } else if (item->tag == kTagId && is_short) {
    found = ReadEntry(Load<le16>(item->value));
  } else if (item->tag == kTagPosition && is_short) {
    found = ReadPosition(Load<le16>(item->value));
  } else {
    return kBadSelector;
  }
  return found ? kDone : Missing(kEntryNotFound);
}

bool SkippedInBrowse(const SessionRec& session) {
  const MailboxId owner = Phone.GetShort(Phone.owner);
  return owner == 0 || (Phone.GetShort(Phone.status) == kPrivateEntry && owner != session.Mailbox);
}

Result Step(BrowseSession& browse, bool forward, const SessionRec& session) {
  if (browse.last_record == 0) return kNoMoreEntries;
  // Entries may have been deleted since.
  browse.last_record = std::min(browse.last_record, Phone.RecordCount() + 1);
  do {
    const int32_t record = browse.last_record + (forward ? 1 : -1);
    if (Phone.GotoRecord(record) || Phone.GetRecord()) return Missing(kNoMoreEntries);
    browse.last_record = record;
  } while (SkippedInBrowse(session));
  return kDone;
}

// ---- Adding and updating. `other` is a second buffer, for the rows that the entry meets.

Result Written(tables::Code result, TableCursor& other, RequestPacket& packet) {
  if (result == tables::kKeyViolation) {
    other = Phone.SecondBuffer();
    if (other.FindKey(PhoneTable::kKeyFields)) packet.bx = other.GetShort(Phone.id);
    LogMessage("Phonebook: trying to add duplicate");
    return kDuplicateEntry;
  }
  if (result) {
    Log("PBAddError=%d", result);
    return kTableFailure;
  }
  packet.bx = Phone.GetShort(Phone.id);
  ++revision;
  return kDone;
}

Result ReplaceEntry(const SessionRec& session, TableCursor& other, RequestPacket& packet) {
  const int16_t id = Phone.GetShort(Phone.id);
  if (!other.Find(Phone.id, id)) return kNoEntryToUpdate;
  const bool was_group = IsGroup(other);
  if (was_group && !(session.Rights & kRightEditPhoneBook)) return kGroupsNeedRight;
  if (!MayChangeEntry(other, session)) return kEntryNotAllowed;

  // The count of member slots is the server's: a group keeps its members when it is edited.
  if (IsGroup(Phone))
    Phone.PutShort(Phone.bft_flag, was_group ? other.GetShort(Phone.bft_flag) : 0);
  const Result result = Written(Phone.Update(), other, packet);
  if (result == kDone && was_group && !IsGroup(Phone)) DeleteMembers(id);
  return result;
}

bool FindNamesake(TableCursor& other) {
  const std::string name = Phone.GetAlpha(Phone.name);
  other.PutAlpha(Phone.name, name);
  for (other.SearchKey(1, SearchMode::kFirst); other.Ok(); other.SearchKey(1, SearchMode::kNext)) {
    if (!other.GetRecord() && other.GetShort(Phone.type) != 0) return true;
  }
  return false;
}

Result AddEntry(TableCursor& other, RequestPacket& packet) {
  if (!Config.dna && Phone.GetShort(Phone.type) != 0 && FindNamesake(other)) {
    packet.bx = other.GetShort(Phone.id);
    return kDuplicateEntry;
  }
  if (IsGroup(Phone)) Phone.PutShort(Phone.bft_flag, 0);
  return Written(AppendEntry(), other, packet);
}

}  // namespace

void PhonebookOpen(const SessionRec& session, RequestPacket& packet) {
  const auto slot = std::find_if(browses.begin() + 1, browses.end(),
                                 [](const BrowseSession& browse) { return browse.owner == 0; });
  if (slot == browses.end()) return Reply(packet, kNoBrowseFree);
  const std::optional<ConstBytes> tags = RequestedTags(packet.data);
  if (!tags) return Reply(packet, kBadSelector);

  *slot = {session.Mailbox, {tags->begin(), tags->end()}};
  packet.bx = slot - browses.begin();
  packet.cx = PhonebookCount();
  // An administrator may have deleted the server's entry; the next start restores it.
  const ConstBytes sent = ReadServerEntry() ? slot->tags : ConstBytes();
  if (!ReplyWithEntry(packet, kTagServerEntry, sent)) *slot = {};
}

Result PhonebookClose(const SessionRec& session, RequestPacket& packet) {
  if (BrowseOf(packet.bx, 0)) return kDone;  // closed already
  BrowseSession* browse = BrowseOf(packet.bx, session.Mailbox);
  if (!browse) return kEntryNotAllowed;
  *browse = {};
  return kDone;
}

void PhonebookCloseAll(MailboxId mailbox) {
  for (BrowseSession& browse : browses) {
    if (browse.owner == mailbox) browse = {};
  }
}

void PhonebookInfo(const SessionRec&, RequestPacket& packet) {
  const auto open = std::ranges::count_if(browses, &BrowseSession::owner);
  packet.bx = MakeWord(kAnnouncedBrowses, open);
  packet.cx = PhonebookCount();
  packet.dx = revision;
  Reply(packet, kDone);
}

void PhonebookGet(const SessionRec& session, RequestPacket& packet) {
  BrowseSession* browse = BrowseOf(packet.bx, session.Mailbox);
  if (!browse) return Reply(packet, kEntryNotAllowed);
  if (const Result result = ReadSelected(packet.data)) return Reply(packet, result);
  browse->last_record = Phone.RecordNumber();
  if (!PhonebookVisible(Phone, session, false)) return Reply(packet, kEntryNotAllowed);
  ReplyWithEntry(packet, kTagEntry, browse->tags);
}

void PhonebookNext(const SessionRec& session, RequestPacket& packet) {
  BrowseSession* browse = BrowseOf(packet.bx, session.Mailbox);
  if (!browse) return Reply(packet, kEntryNotAllowed);
  if (const Result result = Step(*browse, packet.cx.low == 0, session))
    return Reply(packet, result);
  ReplyWithEntry(packet, kTagEntry, browse->tags);
}

Result PhonebookAdd(const SessionRec& session, RequestPacket& packet) {
  BeginNewEntry(kOrdinaryEntry, Config.vis);
  Phone.PutDate(Phone.revised, ServerGetDate());
  Phone.PutShort(Phone.bft_flag, 0);
  if (!PhonebookDecode(packet.data)) return kBadSelector;
  if (IsGroup(Phone) && !(session.Rights & kRightEditPhoneBook)) return kGroupsNeedRight;
  Phone.PutShort(Phone.owner, session.Mailbox);
  if (Phone.name.IsBlank() || (Phone.fax.number.IsBlank() && !IsGroup(Phone))) {
    return kNameMissing;
  }

  TableCursor other = Phone.SecondBuffer();
  const int16_t id = Phone.GetShort(Phone.id);
  return id >= 1 && id <= kHighestEntryId ? ReplaceEntry(session, other, packet)
                                          : AddEntry(other, packet);
}

Result PhonebookDelete(const SessionRec& session, RequestPacket& packet) {
  if (!ReadEntry(packet.dx)) return Missing(kEntryNotFound);
  if (!MayChangeEntry(Phone, session)) return kEntryNotAllowed;
  if (!DeleteEntry()) return kTableFailure;
  ++revision;
  return kDone;
}

int PhonebookCount() { return std::max(Phone.RecordCount() - 1, 0); }

// The member lists of the phone book's groups. Slots are only ever added; a member who is removed
// leaves a blank one.

#include <limits>

#include "server/transport/xp.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/phone_entries.h"

namespace {

constexpr int kRowSlots = GroupTable::kRowSlots;
constexpr int kPageMembers = kPacketDataSize / sizeof(le16);
constexpr Result kFullPage = 1;

// The group's entry stays in the buffer of `Phone` for all that follows.
Result ReadGroup(uint16_t id, const SessionRec& session, bool changing) {
  if (!ReadEntry(id))
    return Phone.LastError() == tables::kNotFound ? kEntryNotFound : kTableFailure;
  if (!IsGroup(Phone)) return kNotAGroup;
  const bool allowed =
      changing ? MayChangeEntry(Phone, session) : PhonebookVisible(Phone, session, false);
  return allowed ? kDone : kEntryNotAllowed;
}

int SlotCount() { return Phone.GetShort(Phone.bft_flag); }

const FieldRef& SlotField(int slot) { return Group.member[slot % kRowSlots]; }

// When there is none, the buffer is left with only its key.
bool ReadRowOf(int slot) {
  Group.Empty();
  Group.PutShort(Group.id, Phone.GetShort(Phone.id));
  Group.PutShort(Group.seq, slot / kRowSlots);
  return Group.FindKey(GroupTable::kKeyFields);
}

// For a walk through the slots in order.
bool ReachSlot(int slot) { return slot % kRowSlots != 0 || ReadRowOf(slot); }

// Pages count members, not slots, or those behind a blank slot would be listed twice.
Result ListPage(uint16_t page, Bytes ids, uint16_t& count) {
  int to_skip = page * kPageMembers;
  for (int slot = 0; slot < SlotCount(); ++slot) {
    if (!ReachSlot(slot)) return kTableFailure;
    if (SlotField(slot).IsBlank() || to_skip-- > 0) continue;
    Store(ids, count * sizeof(le16), sle16{Group.GetShort(SlotField(slot))});
    if (++count == kPageMembers) return kFullPage;
  }
  return kDone;
}

}  // namespace

Result GroupAddMember(const SessionRec& session, RequestPacket& packet) {
  // Another server must not take the same slot.
  Transaction transaction(Phone);
  if (const Result result = ReadGroup(packet.cx, session, true)) return result;
  const int slot = SlotCount();
  if (transaction.Failed() || slot < 0 || slot == std::numeric_limits<int16_t>::max()) {
    return kTableFailure;
  }

  // A stop between the two writes leaves a slot that is not counted, and is used again.
  const bool row_exists = ReadRowOf(slot);
  if (!row_exists && slot % kRowSlots != 0) return kTableFailure;
  Group.PutShort(SlotField(slot), packet.dx);
  if (row_exists ? Group.Update() : Group.Append()) return kTableFailure;
  Phone.PutShort(Phone.bft_flag, slot + 1);
  return Phone.Update() || transaction.Commit() ? kTableFailure : kDone;
}

Result GroupRemoveMember(const SessionRec& session, RequestPacket& packet) {
  if (const Result result = ReadGroup(packet.cx, session, true)) return result;
  for (int slot = 0; slot < SlotCount(); ++slot) {
    if (!ReachSlot(slot)) return kTableFailure;
    const FieldRef& field = SlotField(slot);
    if (field.IsBlank() || static_cast<uint16_t>(Group.GetShort(field)) != packet.dx) continue;
    Group.PutBlank(field);
    return Group.Update() ? kTableFailure : kDone;
  }
  return kNotAMember;
}

void GroupList(const SessionRec& session, RequestPacket& packet) {
  uint16_t count = 0;
  Result result = ReadGroup(packet.cx, session, false);
  if (result == kDone) result = ListPage(packet.bx, packet.data, count);
  if (result != kDone && result != kFullPage) count = 0;
  packet.ax = result;
  packet.cx = count;
  XP_Report(packet, kThroughDx + count * sizeof(le16));
}

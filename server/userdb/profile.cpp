#include "server/userdb/profile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/userdb/routing_pattern.h"
#include "server/userdb/user_rows.h"
#include "server/userdb/users.h"

namespace {

constexpr uint16_t kFirstUser = 0, kLastUser = 0xFFFF;  // in BX
constexpr uint8_t kForward = 0, kBackward = 1;          // in CL

constexpr uint32_t kHighBoards = 0xFFFF0000;
constexpr uint16_t kBoard16 = 0x8000;

bool IsSupervisor(const SessionRec& session) { return session.Rights & kRightSupervisor; }

bool MayChange(const SessionRec& session, uint8_t rse_bit) {
  return IsSupervisor(session) || (Config.rse & rse_bit);
}

// ---- Writing

// A workstation that knows of only 16 boards grants all the others with the last of its own.
void PutBoards(const FieldRef& field, bool wide, uint16_t low, uint16_t high) {
  const uint32_t kept = low & kBoard16 ? kHighBoards : Users.GetLong(field) & kHighBoards;
  Users.PutLong(field, (wide ? uint32_t{high} << 16 : kept) | low);
}

void PutDate(const FieldRef& field, ProfileDate date) {
  Users.PutDate(field, date.year != 0 ? DosDate{date.year, date.month, date.day} : ServerGetDate());
}

bool WritesRouting(bool wide, const SessionRec& session) {
  return wide && MayChange(session, kRseRouting);
}
bool WritesFaxName(const SessionRec& session) {
  return session.WksVersion >= kWksVersion31 && MayChange(session, kRseFaxName);
}

void PutRouting(const UserProfile& profile, bool wide, const SessionRec& session) {
  const std::string before = Users.GetAlpha(Users.routing);
  if (WritesRouting(wide, session)) Users.PutAlpha(Users.routing, profile.routing.view());
  // Patterns are for a supervisor to set up: a routing text that users write themselves is plain.
  if (!IsSupervisor(session) && Users.GetAlpha(Users.routing) != before) {
    Users.PutShort(Users.reg_exp, 0);
  }
  if (session.WksVersion < kWksVersion31) {
    if (Config.deb) LogMessage("!UProfile: old WKS, FaxingName not updated");
    return;
  }
  if (WritesFaxName(session)) Users.PutAlpha(Users.fax_name, profile.fax_name.view());
  // By what is stored: a text that was refused must not decide how the stored one is read.
  if (IsSupervisor(session)) {
    Users.PutShort(Users.reg_exp,
                   HasRegexChars(Users.GetAlpha(wide ? Users.routing : Users.fax_name)));
  }
}

// What users write into their own row must not make them the recipient of what is addressed to
// somebody else: none of their new texts may be another user's Name, FaxName or Routing.
Result CheckOwnTexts(const UserProfile& profile, bool wide, const SessionRec& session) {
  if (!ReadUserByMailbox(session.Mailbox)) return kNoSuchEvent;
  std::vector<std::string_view> wanted;
  const auto take = [&](bool writes, const FieldRef& field, std::string_view text) {
    const std::string_view stored = text.substr(0, field.Width());
    if (writes && !EqualsNoCase(Trim(stored), Trim(Users.GetAlpha(field)))) {
      wanted.push_back(stored);
    }
  };
  take(MayChange(session, kRseName), Users.name, profile.name.view());
  take(WritesFaxName(session), Users.fax_name, profile.fax_name.view());
  take(WritesRouting(wide, session), Users.routing, profile.routing.view());
  if (wanted.empty()) return kDone;
  return std::ranges::count(AnsweredByOthers(wanted, session.Mailbox), true) ? kDenied : kDone;
}

// Another user's password is read as zeroes. Coming back so, it is the one that was hidden, not
// none: a supervisor who edits a user's rights must not open the account to everybody.
void PutPassword(const UserProfile& profile, bool is_new, const SessionRec& session) {
  const bool hidden = !is_new && profile.mailbox != session.Mailbox;
  if (!hidden || !profile.password.view().empty()) {
    Users.PutAlpha(Users.password, profile.password.view());
  }
}

Result PutName(std::string_view name) {
  if (!IsUserName(name)) return kDenied;
  if (Users.Mailbox() == kServerMailbox) {
    // Under another name it would be a second row with that mailbox after the next start.
    return EqualsNoCase(name, Users.GetAlpha(Users.name)) ? kDone : kDenied;
  }
  Users.PutAlpha(Users.name, ToUpper(name));
  return kDone;
}

Result WriteProfile(const UserProfile& profile, bool wide, const SessionRec& session) {
  if (!IsSupervisor(session)) {
    if (profile.mailbox != session.Mailbox) return kDenied;
    if (const Result refusal = CheckOwnTexts(profile, wide, session)) return refusal;
  }
  const bool is_new = profile.mailbox == 0;
  if (is_new) {
    if (!RoomForUser()) return kTooManyUsers;
    Users.Empty();
    Users.PutShort(Users.mailbox, 0);
  } else if (!ReadUserByMailbox(profile.mailbox)) {
    return kNoSuchEvent;
  }

  if (IsBlank(profile.name.view())) return kNameMissing;
  if (MayChange(session, kRseName) && PutName(profile.name.view()) != kDone) return kDenied;
  if (IsSupervisor(session)) {
    PutBoards(Users.in_board, wide, profile.in_board_low, profile.in_board_high);
    PutBoards(Users.out_board, wide, profile.out_board_low, profile.out_board_high);
    Users.PutShort(Users.rights, profile.rights);
  }
  PutPassword(profile, is_new, session);
  PutRouting(profile, wide, session);
  PutDate(Users.first_login, profile.first_login);
  PutDate(Users.last_login, profile.last_login);

  const tables::Code result = is_new ? AppendUser() : UpdateUser();
  if (result == tables::kKeyViolation) return kDenied;
  return result ? kUserNotWritten : kDone;
}

// ---- Reading

ProfileDate GetDate(const FieldRef& field) {
  const DosDate date = Users.GetDate(field).value_or(DosDate{});
  return {date.year, date.month, date.day};
}

UserProfile ProfileOfRow(const SessionRec& session) {
  UserProfile profile{};
  profile.name = Users.GetAlpha(Users.name);
  profile.mailbox = Users.Mailbox();
  const uint32_t in_board = Users.GetLong(Users.in_board);
  const uint32_t out_board = Users.GetLong(Users.out_board);
  profile.in_board_low = static_cast<uint16_t>(in_board);
  profile.in_board_high = static_cast<uint16_t>(in_board >> 16);
  profile.out_board_low = static_cast<uint16_t>(out_board);
  profile.out_board_high = static_cast<uint16_t>(out_board >> 16);
  profile.rights = Users.GetShort(Users.rights);
  // It comes back with the next write, so none of it may be cut off.
  if (Users.Mailbox() == session.Mailbox) profile.password.Fill(Users.GetAlpha(Users.password));
  profile.last_login = GetDate(Users.last_login);
  profile.first_login = GetDate(Users.first_login);
  profile.fax_name = Users.GetAlpha(Users.fax_name);
  profile.routing = Users.GetAlpha(Users.routing);
  return profile;
}

bool StepToUser(bool forward) {
  do {
    if (forward ? Users.Next() : Users.Prev()) return false;
  } while (Users.Mailbox() == kServerMailbox);
  return true;
}

bool ReadSelectedUser(uint16_t selector) {
  if (selector == kFirstUser) return !Users.First();
  if (selector == kLastUser) return !Users.Last();
  return ReadUserByMailbox(selector);
}

bool SkipServerRow(uint8_t direction) {
  if (Users.Mailbox() != kServerMailbox) return true;
  return (direction == kForward || direction == kBackward) && StepToUser(direction == kForward);
}

}  // namespace

Result UProfile(ProfileFunction function, const SessionRec& session, RequestPacket& packet) {
  using enum ProfileFunction;
  const auto request = Load<UserProfile>(packet.data);
  const uint8_t direction = packet.cx.low;

  bool found;
  if (function == kWrite || function == kWideWrite) {
    if (const Result result = WriteProfile(request, function == kWideWrite, session)) return result;
    const MailboxId mailbox = FindUser(request.name.view());
    if (mailbox == 0) return kUserNotWritten;
    packet.bx = mailbox;
    found = ReadUserByMailbox(mailbox) && SkipServerRow(direction);
  } else if (function == kReadByName || function == kWideReadByName) {
    found = Users.FindClosest(Users.name, request.name.view()) && SkipServerRow(direction);
  } else {
    found = ReadSelectedUser(packet.bx);
  }
  if (!found) return kNoSuchEvent;

  Store(packet.data, 0, ProfileOfRow(session));
  packet.cx = StepToUser(direction == kForward) ? Users.Mailbox() : 0;
  return kDone;
}

#include "server/userdb/login.h"

#include <optional>

#include "base/text.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board.h"
#include "server/userdb/user_rows.h"
#include "server/userdb/users.h"

namespace {

struct Refusal {
  LoginResult result;
  const char* text;
};
constexpr Refusal kInvalidName{LoginResult::kNotAllowed, "refused: invalid name"};
constexpr Refusal kUnregistered{LoginResult::kNotRegistered, "refused: User not registered"};
constexpr Refusal kNoMailbox{LoginResult::kServerFull, "refused: out of mailboxes"};
constexpr Refusal kNoResources{LoginResult::kOutOfResources, "refused: out of resources"};
constexpr Refusal kBadPassword{LoginResult::kWrongPassword, "refused: wrong password"};
constexpr Refusal kBarred{LoginResult::kNotAllowed, "Login refused: Login not allowed"};
constexpr Refusal kInUse{LoginResult::kUserInUse, "Login refused: User in use"};
constexpr Refusal kNoSlot{LoginResult::kServerFull, "refused: max sessions"};

LoginOutcome Refuse(const Refusal& refusal) {
  LogMessage(refusal.text);
  return {refusal.result};
}

int16_t DefaultRights(const LoginRequest& request) {
  return request.admin_rights ? Config.dea : Config.deu;
}

std::optional<Refusal> Register(const LoginRequest& request) {
  if (!Config.reg) return kUnregistered;
  if (!RoomForUser()) return kNoMailbox;
  // A newcomer is given no name by which another user's faxes find that one. The routing text that
  // the workstation proposes is a plain text, never a pattern, and is his only while nobody else
  // answers to it; else he is found by his name, as older workstations have it.
  const std::string_view texts[] = {request.name, request.routing};
  const std::vector<bool> answered = AnsweredByOthers(texts, 0);
  if (answered[0]) return kInvalidName;
  const std::string_view routing = answered[1] ? request.name : request.routing;
  BeginNewUser(ToUpper(request.name), DefaultRights(request));
  Users.PutAlpha(Users.fax_name, routing);
  Users.PutAlpha(Users.routing, routing);
  Users.PutShort(Users.reg_exp, 0);
  // He has logged in with it, and nobody else may log in under his name.
  Users.PutAlpha(Users.password, request.password);
  AppendUser();
  if (!ReadUserByName(request.name)) return kNoResources;
  return std::nullopt;
}

// Leaves the user's row in the buffer, with a mailbox and with defaults for what was blank.
std::optional<Refusal> Identify(const LoginRequest& request) {
  if (!IsUserName(request.name) || EqualsNoCase(request.name, Config.svn)) {
    return kInvalidName;
  }
  if (!ReadUserByName(request.name)) {
    if (const std::optional<Refusal> refusal = Register(request)) return refusal;
  }
  const MailboxId mailbox = UserMailbox();
  if (mailbox == 0) return kNoResources;
  // The row of another server that shares the table, or of this one under an earlier name.
  if (mailbox == kServerMailbox) return kInvalidName;

  const std::string password = Users.GetAlpha(Users.password);
  if (!password.empty() && password != request.password) return kBadPassword;
  if (Users.rights.IsBlank()) Users.PutShort(Users.rights, DefaultRights(request));
  if (Users.GetShort(Users.rights) < 0) return kBarred;
  if (Users.in_board.IsBlank()) Users.PutLong(Users.in_board, Config.drb);
  if (Users.out_board.IsBlank()) Users.PutLong(Users.out_board, Config.dsb);
  return std::nullopt;
}

uint8_t FreeSlot() {
  if (OpenSessions >= kMaxSessions) return 0;
  for (uint8_t slot = 1; slot <= kMaxSessions; ++slot) {
    if (Sessions[slot].Mailbox == 0) return slot;
  }
  return 0;
}

void BeginSession(SessionRec& session) {
  ++OpenSessions;
  session.Packets = 0;
  session.Mailbox = Users.Mailbox();
  session.Rights = Users.GetShort(Users.rights);
  session.InBoard = Users.GetLong(Users.in_board);
  session.OutBoard = Users.GetLong(Users.out_board);
  InitSessionState(session);
  FindSessionBoard(session);
}

}  // namespace

LoginOutcome CheckLogin(const LoginRequest& request) {
  if (const std::optional<Refusal> refusal = Identify(request)) return Refuse(*refusal);

  if (const uint8_t older = SessionOfMailbox(Users.Mailbox())) {
    if (!request.take_over) return Refuse(kInUse);
    DropSession(older);
    LogMessage("Restarting previous session -- ");
    // Ending a session may move the cursor.
    if (const std::optional<Refusal> refusal = Identify(request)) return Refuse(*refusal);
  }
  const uint8_t slot = FreeSlot();
  if (slot == 0) return Refuse(kNoSlot);

  BeginSession(Sessions[slot]);
  Log("Login accepted (session #%u)", slot);
  Users.PutDate(Users.last_login, ServerGetDate());
  UpdateUser();
  return {LoginResult::kAccepted, slot};
}

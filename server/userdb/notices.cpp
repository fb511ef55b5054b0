#include "server/userdb/notices.h"

#include "base/text.h"
#include "server/core/config/server_config.h"
#include "server/core/requests/session.h"
#include "server/transport/xp.h"
#include "server/userdb/user_rows.h"

void NotifyUser(MailboxId mailbox, std::string_view text) {
  if (ReadUserByMailbox(mailbox)) XP_Message(Users.GetAlpha(Users.name), text);
}

void NotifyAllUsers(std::string_view text) {
  for (const SessionRec& session : Sessions) NotifyUser(session.Mailbox, text);
}

void NotifyAdmins(std::string_view text) {
  // A single name may hold blanks.
  const bool is_list = Config.adm.find(',') != std::string::npos;
  for (std::string_view name : Tokens(Config.adm, is_list ? kListSeparators : "")) {
    XP_Message(name, text);
  }
}

/*
 * Reports a failed start in a fixed order: the messages are printed, XP_Shutdown then frees the
 * transport, and FatalError comes last.
 */
#include "server/transport/start_failure.h"

#include "platform/net/socket.h"
#include "server/core/failure.h"
#include "server/core/log.h"
#include "server/transport/xp.h"

bool StartFailed(uint16_t code, uint16_t detail, const std::string& text) {
  Print("ERROR: %s\n", text.c_str());
  if (!net::HostReason().empty()) Print("%s\n", net::HostReason().c_str());
  XP_Shutdown();
  FatalError(code, detail);
  return false;
}

#include "server/core/requests/login.h"

#include <cstdlib>
#include <string>

#include "base/format.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/core/program.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/protocol.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/transport/xp.h"
#include "server/userdb/login.h"

namespace {

constexpr uint8_t kMajorWithoutPasswords = 2;
constexpr uint8_t kCurrentMajor = 3;

// Seconds between the two clocks.
constexpr int64_t kClockWarning = 300;
constexpr int64_t kClockLimit = 900;

int64_t ClockDifference(uint16_t version, const LoginData& login) {
  if (HighByte(version) == kMajorWithoutPasswords) {
    const uint32_t now = ServerTime();
    const auto difference = static_cast<int32_t>(now - login.clock);
    if (Config.deb) {
      Log("!LocalTime=%ld, WksTime=%ld, Diff=%ld", long{now}, long{login.clock.get()},
          long{difference});
    }
    return difference;
  }
  if (Config.wan || (version >= kVersion301 && login.skip_clock_test)) return 0;
  const int64_t minutes =
      (ServerGetDate().day * kSecondsPerDay + SecondsOfDay(ServerGetTime())) / kSecondsPerMinute;
  return (minutes - login.clock) * kSecondsPerMinute;
}

LoginResult Refuse(LoginResult result, const char* reason) {
  Log("Login refused: %s", reason);
  return result;
}

LoginOutcome CheckUser(uint16_t version, const LoginData& login) {
  // A name without its end is no name, and is refused as an empty one is.
  const std::string_view name = login.name.terminated() ? login.name.view() : "";
  return CheckLogin({
      .name = name,
      .password = HighByte(version) == kMajorWithoutPasswords ? "" : login.password.view(),
      .take_over = login.take_over && Config.ren,
      .admin_rights = login.admin_rights != 0,
      .routing = version >= kVersion301 ? login.routing.view() : name,
  });
}

void StartSession(SessionRec& session, uint16_t version) {
  session.Sender = XP_Sender;
  session.Connection = XP_Session;
  session.LastActivity = ServerTime();
  session.WatchdogSecs = 0;
  session.WksVersion = HighByte(version) << 4 | (LowByte(version) & 0x0F);
}

}  // namespace

LoginResult LoginCheck(RequestPacket& packet) {
  const uint16_t version = packet.bx;
  const auto login = Load<LoginData>(packet.data);

  if (ShutdownState != kRunning) return Refuse(LoginResult::kShuttingDown, "Server shutting down");
  if (HighByte(version) != kMajorWithoutPasswords && HighByte(version) != kCurrentMajor) {
    return Refuse(LoginResult::kVersionDiscrepancy, "Version discrepancy");
  }
  const int64_t clocks_apart = std::abs(ClockDifference(version, login));
  if (clocks_apart > kClockLimit) {
    return Refuse(LoginResult::kClockDiscrepancy, "Clock discrepancy");
  }
  if (Config.wls && (Config.ses & kSesLogin) && XP_Available() == 0) {
    return LoginResult::kNoTransportSession;
  }

  const LoginOutcome outcome = CheckUser(version, login);
  packet.cx = kLoginMark;
  if (outcome.result != LoginResult::kAccepted) return outcome.result;

  StartSession(Sessions[outcome.slot], version);
  if (version < kVersion301) {
    Log("!User=%s, Old WKS program (%04x)", login.name.str().c_str(), version);
  }
  packet.session = outcome.slot;
  packet.bx.low = 0;
  return clocks_apart > kClockWarning ? LoginResult::kAcceptedClockOff : LoginResult::kAccepted;
}

size_t LoginReplyText(RequestPacket& packet) {
  const std::string now = Format("%04u-%02u-%02u %02u:%02u:%02u\r\n", DateNow.year, DateNow.month,
                                 DateNow.day, TimeNow.hour, TimeNow.minute, TimeNow.second);
  FixedText<kPacketDataSize> text;
  if (Config.deb == 0) {
    text = Format("%sConnected to server %s (%s)  %s", packet.ax != 0 ? "Not " : "",
                  Config.svn.c_str(), kVersionText, now.c_str());
  } else {
    text = Format("%sServer %s (%s), CAS %d.%d\r\nSession #%u, Status=%d, MBoxID=%d\r\n",
                  now.c_str(), Config.svn.c_str(), kVersionText, ExternalData.major_version,
                  ExternalData.minor_version, packet.session, packet.ax.get(),
                  Sessions[packet.session].Mailbox);
  }
  Store(packet.data, 0, text);
  return text.view().size() + 1;
}

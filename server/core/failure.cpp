#include "server/core/failure.h"

#include <cstdlib>
#include <utility>

#include "base/format.h"
#include "platform/pc/file.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/console/console.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/cache_memory.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/startup/init.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/transport/xp.h"
#include "server/userdb/initdb.h"

namespace {

constexpr uint16_t kFatalAssertion = 23;
constexpr uint16_t kFailRecordVersion = 517;

struct FailRecord {
  le16 version;
  le16 year;
  uint8_t month, day, hour, minute, second;
  le16 code;
  le16 detail;
};
static_assert(sizeof(FailRecord) == 13);

void EmergencyClose() {
  // Until the events are back, the tables are empty and would wipe out what QUEUE.DAT holds.
  if (StartupReached >= Stage::kEventsRestored) FlushQueue();
  CloseDatabases();
  if (StartupReached >= Stage::kTransportStarted) XP_Shutdown();
  CloseConsole();
  if (StartupReached >= Stage::kBoardsStarted) BoardsAnswerOff();
  CloseTransit();
  CloseEventFiles();
  FreeCache();
}

}  // namespace

void AssertFail(uint16_t value, int line, std::string_view module) {
  static bool stopping = false;  // the close may run into assertions of its own
  if (!Config.zzz || std::exchange(stopping, true)) return;
  const std::string name(module.substr(module.rfind('/') + 1));
  const std::string text = Format("AssertFail: %s:%d", name.c_str(), line);
  EmergencyClose();
  // The console's screen does not outlast the program, so this goes where it can be read.
  Print("%s\n", text.c_str());
  FatalError(kFatalAssertion, value);
  WriteLogFile("\n" + text + "\n");
  CloseLogFile();
  FreeCoreTables();
  std::exit(kFatalAssertion);
}

void FatalError(uint16_t code, uint16_t detail) {
  Print("*** Server catastrophic error -- the server cannot continue.\n");
  const FailRecord record{kFailRecordVersion, DateNow.year, DateNow.month,
                          DateNow.day,        TimeNow.hour, TimeNow.minute,
                          TimeNow.second,     code,         detail};
  // Not a tracked handle: this may come before there are any, or because there are none left.
  const dos::File file(dos::Create("TALVEX.ERR"));
  if (file && dos::WriteExactly(file.handle(), BytesOf(record))) {
    Print("*** For a full description of why the server failed\n*** issue the command DESCFAIL\n");
  } else {
    Print(
        "*** The server cannot store error information,\n"
        "*** please issue the command DESCFAIL %u %u\n",
        code, detail);
  }
}

void FatalExit(uint16_t code, uint16_t detail) {
  FatalError(code, detail);
  std::exit(code);
}

void FatalUnlessOverridden(uint16_t code, uint16_t detail) {
  FatalError(code, detail);
  if (!Options.override_failures) std::exit(code);
}

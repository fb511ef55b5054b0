#include "server/core/requests/server_info.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/format.h"
#include "platform/pc/dos.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/cache_memory.h"
#include "server/core/files/file_layer.h"
#include "server/core/memory.h"
#include "server/core/requests/protocol.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/boards/board.h"
#include "server/transport/xp.h"
#include "server/userdb/users.h"

namespace {

constexpr int kProtocolMajor = 3;
constexpr int kProtocolMinor = 5;
constexpr uint16_t kSessionsNotAsked = 255;

ServerInfo info_at_start{};

int32_t FreeBytesUnder(std::string_view directory) {
  const auto path = dos::FullPath(directory);
  const auto space = path ? dos::GetDiskSpace(path->front()) : std::nullopt;
  return space ? space->free : 0;
}

int32_t FreeArchiveBytes() {
  return !Config.arc.empty() && Config.art && Config.arp ? FreeBytesUnder(Config.arc) : 0;
}

// By their number in a request.
struct Setting {
  uint16_t highest;
  uint16_t (*get)();
  void (*set)(uint16_t);
  bool only_dl = false;  // what the workstation leaves in DH is not part of the value
};

template <auto kKey>
constexpr Setting Plain(uint16_t highest) {
  return {highest, []() -> uint16_t { return Config.*kKey; },
          [](uint16_t value) { Config.*kKey = value; }};
}

template <auto kKey>
constexpr Setting PlainDl(uint16_t highest) {
  Setting setting = Plain<kKey>(highest);
  setting.only_dl = true;
  return setting;
}

constexpr Setting kSettings[] = {
    Plain<&ServerConfig::prt>(kMaxPrinterType),
    PlainDl<&ServerConfig::prs>(kPrsSent | kPrsReceived),
    {3, []() -> uint16_t { return (Config.xpf != 0) << 1 | (Config.fpf != 0); },
     [](uint16_t value) {
       Config.xpf = value >> 1;
       Config.fpf = value & 1;
     }},
    PlainDl<&ServerConfig::cas>(1),
    {1, []() -> uint16_t { return Config.reg == 0; },
     [](uint16_t value) { Config.reg = value == 0; }},
    Plain<&ServerConfig::cld>(UINT16_MAX),
    Plain<&ServerConfig::cle>(UINT16_MAX),
    PlainDl<&ServerConfig::art>(kArtSent | kArtReceived),
};

// Nothing for a list without its end.
std::optional<std::vector<uint8_t>> TakeList(ConstBytes field) {
  const auto end = std::ranges::find(field, 0);
  if (end == field.end()) return std::nullopt;
  return std::vector<uint8_t>(field.begin(), end);
}

void PutList(Bytes field, const std::vector<uint8_t>& list) {
  std::copy_n(list.begin(), std::min(list.size(), kMaxRetryListLength), field.begin());
}

}  // namespace

void ServerInfoBlock() {
  ServerInfo& info = info_at_start;
  info.version = Format("%d.%02d", kProtocolMajor, kProtocolMinor);
  info.boards = BoardCount;
  info.max_sessions = kMaxSessions;
  info.transport_sessions_at_start =
      Config.ses & kSesInfoBlock ? XP_Available() : kSessionsNotAsked;
  info.max_users = kMaxUsers;
  info.disk_free_at_start = FreeBytesUnder(ServerDir);
  info.archive_free_at_start = FreeArchiveBytes();
  const CacheMemory cache = CacheMemInfo();
  info.cache_total = cache.total;
  info.cache_kind = cache.kind;
  info.network_type = Config.nos;
  info.max_events = kEventSlots;
}

ServerInfo ServerStatistics() {
  ServerInfo info = info_at_start;
  info.uptime = UptimeBase + SecondsOfDay(TimeNow);
  info.idle_boards = IdleBoardCount();
  info.tasks = CtrlFiles.members[kTaskQueue];
  info.received = ReceivedFileCount + ReceivedFaxCount;
  info.sent = SentCount;
  info.sessions = OpenSessions;
  info.users = UserCount();
  info.disk_free = FreeDiskSpace = FreeBytesUnder(ServerDir);
  info.archive_free = FreeArchiveBytes();
  info.memory_free = HiCoreLeft();
  info.cache_free = CacheMemFree();
  info.capabilities = CapabilityWord();
  info.events = QueueCount;
  info.print_queue = PrintQueue;
  return info;
}

uint16_t CapabilityWord() {
  uint16_t word = kFixedCapabilities;
  if (!Config.arc.empty()) word |= kCanArchive;
  if (Config.prt != 0 && !Config.prf.empty()) word |= kCanPrint;
  if (Config.reg == 0) word |= kUsersMustRegister;
  if (Config.fpf) word |= kFaxesArePublic;
  if (Config.xpf) word |= kFilesArePublic;
  if (Config.prs & kPrsReceived) word |= kPrintsReceived;
  if (Config.prs & kPrsSent) word |= kPrintsSent;
  if (Config.iph) word |= kTranslatesNumbers;
  return word;
}

Result RemoteSetting(uint16_t rights, RequestPacket& packet) {
  const bool set = Cas{packet.ax.low} == Cas::kSetSetting;
  if (set && !(rights & kRightSupervisor)) return kDenied;
  if (packet.cx.low >= std::size(kSettings)) return kBadSetting;

  const Setting& setting = kSettings[packet.cx.low];
  if (!set) {
    packet.dx = setting.get();
    return kDone;
  }
  const uint16_t value = setting.only_dl ? packet.dx.low : packet.dx.get();
  if (value > setting.highest) return kBadSetting;
  setting.set(value);
  return kDone;
}

Result RemoteRetryLists(uint16_t rights, RequestPacket& packet) {
  RetryLists lists{};
  if (packet.bx == 0) {
    PutList(lists.failures, Config.rtr);
    PutList(lists.minutes, Config.ret);
    Store(packet.data, 0, lists);
    return kDone;
  }

  if (!(rights & kRightSupervisor)) return kDenied;
  lists = Load<RetryLists>(packet.data);
  const auto failures = TakeList(lists.failures);
  const auto minutes = TakeList(lists.minutes);
  if (!failures || !minutes) return kBadSetting;
  Config.rtr = *failures;
  Config.ret = *minutes;
  return kDone;
}

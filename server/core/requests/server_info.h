// What workstations may learn of the server, and the few settings that they may change.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/text.h"
#include "server/core/requests/packet.h"
#include "server/core/requests/results.h"

// The capability word.
inline constexpr uint16_t kCanArchive = 0x0001;
inline constexpr uint16_t kCanPrint = 0x0002;
inline constexpr uint16_t kUsersMustRegister = 0x0004;
inline constexpr uint16_t kFaxesArePublic = 0x0020;
inline constexpr uint16_t kFilesArePublic = 0x0040;
inline constexpr uint16_t kPrintsReceived = 0x0080;
inline constexpr uint16_t kPrintsSent = 0x0100;
inline constexpr uint16_t kTranslatesNumbers = 0x0200;
inline constexpr uint16_t kFixedCapabilities = 0x0C18;

// The answer to a request for statistics. The fields "at start" are not measured again.
struct ServerInfo {
  FixedText<6> version;
  le32 uptime;  // seconds
  uint8_t idle_boards;
  uint8_t boards;
  le16 tasks;
  le16 received;
  le16 sent;
  le16 sessions;
  le16 max_sessions;
  le16 transport_sessions_at_start;
  le16 users;
  le16 max_users;
  le32 disk_free;
  le32 disk_free_at_start;
  le32 archive_free;
  le32 archive_free_at_start;
  le32 memory_free;
  le32 cache_free;
  le32 cache_total;
  uint8_t cache_kind;
  le16 capabilities;
  uint8_t network_type;
  le16 max_events;
  le16 events;
  le16 print_queue;
};
static_assert(sizeof(ServerInfo) == 66 && offsetof(ServerInfo, capabilities) == 57);

// Fills in what does not change while the server runs. Start-up calls it once the transport is up.
void ServerInfoBlock();
// The block, with its changing fields measured now.
ServerInfo ServerStatistics();
uint16_t CapabilityWord();

// Gets or sets the setting numbered CL; its value is DX.
Result RemoteSetting(uint16_t rights, RequestPacket& packet);

// The data of a request for keys rtr and ret. Each list ends at its first 0.
struct RetryLists {
  uint8_t failures[32];
  uint8_t minutes[32];
};
// Gets the lists when BX is 0, else sets them.
Result RemoteRetryLists(uint16_t rights, RequestPacket& packet);

// What travels in the packets: the function numbers, their selectors, and the records in the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/text.h"
#include "server/core/requests/packet.h"
#include "server/core/requests/session.h"

// The length of a packet with this much data.
constexpr uint16_t WithData(size_t bytes) { return static_cast<uint16_t>(kThroughDx + bytes); }

// ---- Login. BX is the workstation's version, major in the high byte.

inline constexpr uint16_t kVersion301 = 0x0301;
inline constexpr uint16_t kLoginMark = 0x0507;  // CX of the reply
inline constexpr uint16_t kLoggedOut = 1;       // AX of the reply to a logout

struct LoginData {
  le32 clock;  // version 3: minutes into the month, the 1st being day 1; version 2: seconds
  uint8_t admin_rights;
  uint8_t take_over;
  FixedText<60> name;
  FixedText<16> password;
  uint8_t skip_clock_test;  // from version 3.01, as is the next
  FixedText<80> routing;
  uint8_t unused[20];
};
static_assert(sizeof(LoginData) == 183 && offsetof(LoginData, routing) == 83);

// ---- Upload. BX is the handle, or 0 to open a file; AX the count of bytes, or 0 to close it.

struct UploadOpening {
  le32 size;
  uint8_t same_number;  // write the last file again; at first, that is the cover page's image
};

// ---- CAS calls, by AL

enum class Cas : uint8_t {
  kInstalled = 0x00,
  kSubmit = 0x01,
  kAbort = 0x02,
  kFindFirst = 0x05,
  kFindNext = 0x06,
  kOpenFile = 0x07,
  kDeleteFile = 0x08,
  kDeleteAll = 0x09,
  kGetDate = 0x0A,
  kSetDate = 0x0B,
  kGetTime = 0x0C,
  kSetTime = 0x0D,
  kExternalData = 0x0E,
  kAnswering = 0x0F,
  kCurrentStatus = 0x10,
  kQueueStatus = 0x11,
  kHardwareStatus = 0x12,
  kDiagnostics = 0x13,
  kMoveFile = 0x14,
  kCoverStatus = 0x17,
  kPhonebookOpen = 144,
  kPhonebookClose = 145,
  kPhonebookInfo = 146,
  kPhonebookGet = 147,
  kPhonebookNext = 148,
  kPhonebookAdd = 149,
  kPhonebookDelete = 150,
  kGroupAdd = 151,
  kGroupRemove = 152,
  kGroupList = 153,
  kFindFirstInfo = 160,
  kFindNextInfo = 161,
  kEventInfo = 162,
  kForward = 163,
  kPrintHold = 164,
  kStatistics = 165,
  kBoardInfo = 166,
  kGetSetting = 167,
  kSetSetting = 168,
  kBoardMode = 169,
  kRetryLists = 170,
  kWriteProfile = 171,
  kProfileByName = 172,
  kProfileByMailbox = 173,
  kDisconnectUser = 174,
  kDeleteUser = 175,
  kWhoAmI = 176,
  kCheckDestination = 177,
  kCancel = 178,
  kClaim = 179,
  kReschedule = 182,
  kOpenByPath = 183,
  kAttachmentsPresent = 184,
  kRecordExchange = 185,
  kWatchdog = 186,
  kEventLock = 187,
  kRemoteConsole = 189,
  kWideWriteProfile = 190,
  kWideProfileByName = 191,
  kWideProfileByMailbox = 192,
};

// In place of an event number: the server's own date and time.
inline constexpr uint16_t kServerClock = 0x7FFF;

// Filters of kFindFirst. Any other value finds every event of the queue.
inline constexpr uint16_t kFindFinished = 0;
inline constexpr uint16_t kFindWaiting = 1;
inline constexpr uint16_t kFindFailed = 5;
inline constexpr uint16_t kFindAny = 0xFFFF;

// In place of a queue: for kOpenFile any, and in the event information a board.
inline constexpr uint8_t kNoQueue = 0xFF;
// Added to an attachment's number, kOpenFile opens its page DH.
inline constexpr uint16_t kPageOfAttachment = 0x4000;
// Added to the handle of a control file.
inline constexpr uint16_t kControlHandle = 0x100;

// The event information is the header up to its image path.
inline constexpr size_t kEventInfoSize = 303;

// The data of the reply to the opening of a file.
struct FileStamp {
  le16 time, date;
};

struct DestinationCheck {
  le32 bytes_needed;
  uint8_t unused[5];
  FixedText<47> destination;
  FixedText<64> tag;
};
static_assert(offsetof(DestinationCheck, destination) == 9 &&
              offsetof(DestinationCheck, tag) == 56);

// What kRecordExchange lets a workstation keep for each of its programs.
struct SessionState {
  std::array<le16, kQueueCount> find_position, find_filter;
  std::array<uint8_t, kQueueCount> find_direction;
  uint8_t last_function;
  le16 upload_count, upload_event;
};
static_assert(sizeof(SessionState) == 20);

// ---- DOS calls, by AH. The reply has the carry flag in place of the class.

enum class DosCall : uint8_t {
  kOpen = 0x3D,
  kClose = 0x3E,
  kRead = 0x3F,
  kDelete = 0x41,
  kSeek = 0x42,
  kEndProgram = 0x4C,
};

inline constexpr PacketClass kCarryClear{0};
inline constexpr PacketClass kCarrySet{1};

// The gateway's own errors, besides those of DOS.
inline constexpr uint16_t kNotInLibrary = 0x0302;
inline constexpr uint16_t kNotYourHandle = 0x20;

// An event's control file: the header, the message text for its cover page, and from `ftr_offset`
// on one FTR for each attachment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/dos_time.h"
#include "base/text.h"

enum class CasEventType : uint8_t {
  kSend = 0,
  kReceive = 1,
  kPolledSend = 2,
  kPolledReceive = 3,
  kGroupPolledSend = 4,
  kGroupPolledReceive = 5,
  kUnknown = 255,
};

enum class TransferType : uint8_t { kFineFax = 0, kNormalFax = 1, kFile = 2 };

// An event's status. A negative one is an error; negated, its high byte is the error's class.
inline constexpr int16_t kStatusCompleted = 0;
inline constexpr int16_t kStatusWaiting = 1;
inline constexpr int16_t kStatusDialled = 2;
inline constexpr int16_t kStatusSending = 3;
inline constexpr int16_t kStatusReceiving = 4;
inline constexpr int16_t kStatusAborted = 5;
inline constexpr int16_t kStatusNoHardwareStatus = -513;
inline constexpr int16_t kStatusBoardIdle = -514;
inline constexpr int16_t kStatusBoardRefused = -521;
inline constexpr int16_t kStatusAnswerModeRefused = -522;
inline constexpr int16_t kStatusNoSuchAddressee = -641;
inline constexpr int16_t kStatusConversionFailed = -642;
inline constexpr int16_t kStatusTooManyPages = -648;
inline constexpr int16_t kStatusNotSubmitted = -650;
inline constexpr int16_t kStatusFileMissing = -770;
inline constexpr int16_t kStatusUnreadable = -779;      // a page that came in cannot be read
inline constexpr int16_t kStatusUnknownResult = -1118;  // one that the error map lacks
inline constexpr int16_t kStatusNoResult = -1123;       // the board went idle during the send
inline constexpr int16_t kStatusCancelled = -1124;

// An ended event that did not do what it was for: it is found among the failed ones.
inline bool IsFailure(int16_t status) { return status < 0 || status == kStatusAborted; }

// The header. Bytes 140 to 217 and 381 are reserved in CAS; the server keeps its own fields there.
struct ControlFile {
  CasEventType event_type;
  TransferType transfer_type;
  sle16 status;
  le16 time;  // packed
  le16 date;
  le16 ftr_count;
  le16 ftr_offset;
  FixedText<47> destination;
  FixedText<64> tag;  // the sending application's, with the billing codes
  uint8_t reserved1;
  uint8_t connect_seconds, connect_minutes, connect_hours;
  le32 total_pages;
  le32 pages_sent;
  le16 files_sent;
  uint8_t cover_page;
  le16 error_count;
  uint8_t reserved2[56];
  uint8_t board;
  uint8_t retries;
  le32 audit_number;
  le16 board_result;
  le16 owner;
  uint8_t reserved3[2];
  le16 noise;
  le16 speed;
  le16 line_errors;
  le16 signal_level;
  uint8_t cover_status;
  uint8_t queue_option;
  FixedText<21> remote_csid;
  FixedText<32> to_name;
  FixedText<32> from_name;
  FixedText<80> image_path;  // of the cover page's image

  // A received event has no image, and keeps its board near the end of that field.
  static constexpr size_t kReceivingBoardOffset = 381;
};
static_assert(sizeof(ControlFile) == 383 && offsetof(ControlFile, total_pages) == 127 &&
              offsetof(ControlFile, board) == 196 && offsetof(ControlFile, remote_csid) == 218 &&
              offsetof(ControlFile, image_path) == 303);

inline int32_t ConnectSeconds(const ControlFile& header) {
  return SecondsOfDay({header.connect_hours, header.connect_minutes, header.connect_seconds});
}

inline bool IsReception(const ControlFile& header) {
  return header.event_type == CasEventType::kReceive ||
         header.event_type == CasEventType::kPolledReceive;
}

enum class FileType : uint8_t { kText = 0, kPcx = 1, kDcx = 2, kTiff = 3, kPcl = 16 };
enum class FtrStatus : uint8_t {
  kUntouched = 0,
  kOpened = 1,
  kMoved = 2,
  kDeleted = 3,
  kUnread = 4
};

// One attachment of an event.
struct FTR {
  FileType type;
  uint8_t text_size;  // 0 is 80 columns, else 132
  FtrStatus status;
  le32 bytes_sent;
  le32 file_size;
  le16 pages_sent;
  le16 page_count;
  FixedText<80> path;
  uint8_t reserved[33];
};
static_assert(sizeof(FTR) == 128 && offsetof(FTR, path) == 15);

// Where the FTR of attachment `n` (from 1) lies in the file.
inline uint32_t FtrPosition(const ControlFile& header, int n) {
  return header.ftr_offset + (n - 1) * sizeof(FTR);
}

// A path that begins with "*" names a file of the attachment library.
inline bool NamesLibraryFile(std::string_view path) { return path.starts_with('*'); }

// A destination "{NAME}" is a mailbox of this server.
inline bool NamesMailbox(std::string_view destination) {
  return destination.starts_with('{') && destination.find('}') != destination.npos;
}

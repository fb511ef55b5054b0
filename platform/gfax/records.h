// What the server and the board driver hand each other: queue records, requests and the channels'
// status memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/text.h"

namespace gfax {

// ---- Queue records

enum List : int16_t {
  kFreeList = 0,
  kScheduledList = 1,
  kReceivedList = 2,
  kSentList = 3,
  kAnsweredList = 4,  // calls that the driver has stored, but not yet taken off the line
  kPendingList = 5,   // sends that wait for the driver
  kOtherList = 6,
  kBeingAllocated = 7,
};
inline constexpr int kListCount = 7;

enum RecordType : int16_t {
  kSendRecord = 1,
  kPollRecord = 2,
  kReceivedRecord = 4,
  kPolledSendRecord = 5,
  kSetUpRecord = 8,
};

inline constexpr uint16_t kRecordInUse = 0x0001;

inline constexpr uint16_t kWithCoverPage = 0x0001;
inline constexpr uint16_t kPlainQueueing = 0x0002;
inline constexpr uint16_t kWithNsf = 0x0004;

inline constexpr uint16_t kFastestRate = 0x7FFF;
inline constexpr uint16_t kFileRate = 9600;

// These may follow the path of a text document or a cover page.
inline constexpr std::string_view kFineOption = " -VR1";
inline constexpr std::string_view kNarrowOption = " -CW12";  // 132 columns
// In a cover page, an image file's path stands between two of these.
inline constexpr std::string_view kIncludeMark = "@/";
// A destination that begins with this names the file that holds the number.
inline constexpr char kNumberFileMark = '@';
// In the NSF, it says that an addressee's name follows.
inline constexpr std::string_view kServerSignature = "QRX";

struct QueueRecord {
  sle32 previous, position, next;
  sle16 list;
  le16 flags;
  FixedText<27> tag;   // the sender's name, or who called
  FixedText<7> event;  // the server's number, in decimal
  le32 created;        // seconds since 1970
  le16 order;          // among records created in the same second
  uint8_t reserved1[2];
  sle16 type;
  sle16 priority;
  sle32 start_time;
  sle16 copies;
  uint8_t reserved2[4];
  sle16 first_page;
  sle16 attempts;
  sle16 attempt_interval;
  FixedText<22> destination;
  le16 rate;
  FixedText<33> modem_id;  // the board's name
  uint8_t channel;         // that took the call
  le16 file_transfer;
  FixedText<22> csid;
  uint8_t nsf_codes[3];
  FixedText<3> nsf_signature;
  FixedText<28> nsf_addressee;
  sle16 nsf_length;
  // Tells one call from all others. The record of a send's outcome has that of its submission.
  le32 ticket;
  uint8_t reserved3[18];
  le16 schedule_check[2];
  le16 options;
  sle16 page_heading;
  sle16 carrier_wait;  // seconds
  FixedText<66> document;
  sle16 document_is_list;
  union {
    struct {
      FixedText<80> path;
      uint8_t unused[52];
    } cover;  // of a send
    struct {
      uint8_t unused[66];
      FixedText<66> path;
    } received;
  };
  sle16 received_is_list;
  le16 schedule_key[2];
  uint8_t reserved4[8];
  FixedText<25> remote_csid;
  FixedText<3> remote_signature;
  FixedText<28> remote_addressee;
  sle16 has_remote_nsf;
  sle16 pages_sent;
  sle16 pages_received;  // or files
  sle16 connect_seconds;
  le16 speed;
  le16 signal_level;
  le16 line_errors;
  le16 noise;
  le16 result;
};
static_assert(sizeof(QueueRecord) == 516 && offsetof(QueueRecord, type) == 58 &&
              offsetof(QueueRecord, destination) == 78 && offsetof(QueueRecord, csid) == 138 &&
              offsetof(QueueRecord, nsf_length) == 194 && offsetof(QueueRecord, options) == 222 &&
              offsetof(QueueRecord, cover) == 296 && offsetof(QueueRecord, remote_csid) == 442 &&
              offsetof(QueueRecord, has_remote_nsf) == 498);

// For the fields of the NSF, which may be full to their last byte.
template <size_t N>
void FillField(FixedText<N>& field, std::string_view text) {
  field = "";
  std::ranges::copy(text.substr(0, N), BytesOf(field).begin());
}

// How a call ended. TALVEX.EMT has a line for each but the first.
enum CallResult : uint16_t {
  kCallDone = 0,
  kCallNotMade = 1013,
  kLineBusy = 3601,
  kNoAnswer = 3602,
  kCallBroken = 3603,
  kVoiceAnswered = 3604,
  kLineFault = 3605,  // the line's directory cannot be written
  kNoNumber = 3606,
  kNothingToPoll = 3607,
  kCallAborted = 3608,
  kDocumentMissing = 3609,
  kDocumentUnreadable = 3610,
  kNothingToSend = 3611,
  kTooManyPages = 3612,
};

// ---- Requests

inline constexpr std::string_view kPipeName = "\\PIPE\\GFAX0";

enum Function : uint16_t {
  kAbortCall = 1001,
  kSetAnswerMode = 1007,
  kSetWait = 1010,
  kSetCsid = 1011,
  kSetEcm = 1015,
  kSetDtmfTimeout = 1018,
  kSetModemControl = 1020,
  kSetFaxControl = 1025,
  kSubmitRecord = 1049,
  kSetForm = 1051,
  kSetExtend = 1072,
  kSetReceiveEcm = 1105,
  kSetSendEcm = 1106,
  kStartUpWait = 28007,
  kLoadFirmware = 28011,
  kInitChannel = 28012,
  kSetBoardType = 28021,
};

enum AnswerMode : uint16_t { kAnswer = 2, kDoNotAnswer = 3 };

// A reply's status...
enum RequestStatus : uint16_t { kRequestDone = 0, kUnknownFunction = 1, kUnknownChannel = 2 };
// ...and its result, when a submission is refused.
enum Refusal : uint16_t { kBadRecord = 3500, kChannelOccupied = 3520, kNoSuchChannel = 3521 };

// The reply comes back in the same form.
struct Request {
  le16 function;
  le16 reserved;
  le16 channel;  // a board's number; 0 is the driver itself
  union {
    le16 parameter1;
    le16 status;
  };
  union {
    le16 parameter2;
    le16 result;
  };
  uint8_t data[1024];
};
static_assert(sizeof(Request) == 1034);

// ---- Status memory

enum ChannelState : uint16_t { kChannelDead = 0, kChannelLoading = 1, kChannelReady = 2 };

inline constexpr uint16_t kFineCall = 0x0040;
inline constexpr uint16_t kReceiving = 0x0400;
inline constexpr uint16_t kSending = 0x0800;
inline constexpr uint16_t kCallFailed = 0x8000;

enum Phase : uint16_t {
  kOnHook = 0,
  kDialling = 1,
  kTransferring = 3,
  kHangingUp = 5,
  kAwaitingRing = 6,
  kOutOfService = 11,
};
constexpr bool IsIdlePhase(uint16_t phase) {
  return phase == kOnHook || phase == kAwaitingRing || phase == kOutOfService;
}

struct StatusMem {
  le16 channel;
  uint8_t reserved1[34];
  le16 state;
  uint8_t reserved2[152];
  le16 flags;
  le16 phase;
  uint8_t reserved3[66];
  le32 page_counter;  // goes down by one for each page
  uint8_t reserved4[12];
};
static_assert(sizeof(StatusMem) == 276 && offsetof(StatusMem, state) == 36 &&
              offsetof(StatusMem, flags) == 190 && offsetof(StatusMem, page_counter) == 260);

}  // namespace gfax

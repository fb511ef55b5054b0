// A workstation's side of the protocol: one session with a server, over any link.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_time.h"
#include "server/core/events/control_file.h"
#include "server/core/requests/packet.h"
#include "server/core/requests/protocol.h"
#include "server/core/requests/results.h"
#include "workstation/link.h"

namespace workstation {

struct Credentials {
  std::string name = {};
  std::string password = {};
  bool admin_rights = false;  // asked for, should this login add the user
  bool take_over = false;     // end the user's older session
  std::string routing = {};   // of a new user; empty is the name
};

struct Attachment {
  FileType type = FileType::kText;
  std::string contents = {};
  std::string path = {};  // with "*" first it names a library file, and nothing is uploaded
  bool narrow = false;    // text at 132 columns
};

struct Fax {
  std::string destination = {};  // a number, or "{NAME}"
  std::vector<Attachment> attachments = {};
  TransferType transfer_type = TransferType::kFineFax;
  bool cover_page = false;
  std::string to_name = {}, from_name = {}, message = {};
  std::string tag = {};
  uint16_t date = 0, time = 0;  // packed; both 0 is now
};

// The FTRs follow the message, and their offset is a word.
inline constexpr size_t kLongestMessage = UINT16_MAX - sizeof(ControlFile) - 1;

// The control file that describes the fax.
std::string MakeControlFile(const Fax& fax);

// The result of a commit is the event's number or a refusal.
constexpr bool IsEvent(Result result) { return result >= 1 && result <= kMaxEvent; }

// When the server did not answer, `length` is 0 and AX is kNotServed.
struct Answer : RequestPacket {
  size_t length;
};

struct Registers {
  uint16_t bx = 0, cx = 0, dx = 0;
};

struct EventInfo {
  uint8_t queue;       // a Queue, or kNoQueue while it is on a board
  ControlFile header;  // without its image path
};

class Client {
 public:
  explicit Client(Link& link, std::chrono::milliseconds patience = std::chrono::seconds(30))
      : link_(link), patience_(patience) {}

  // As version 3.01, skipping the clock test. Nothing when the server did not answer.
  std::optional<LoginResult> Login(const Credentials& user);
  bool Logout();
  uint8_t slot() const { return slot_; }
  MailboxId Mailbox();

  // ---- Sending

  // Makes an event, uploads the fax and commits it.
  Result Submit(const Fax& fax);
  // The same, but with the attachments of `source`.
  Result Forward(EventId source, const Fax& fax);

  // The steps of those two.
  EventId NewEvent();  // 0 when refused
  Result Upload(std::string_view contents, bool same_number = false);
  Result UploadFax(const Fax& fax);  // a new event, and all its files
  Result Commit() { return Call(Cas::kSubmit).ax; }

  // ---- The queues

  // Oldest first. A task is in no queue while it is on a board.
  std::vector<EventId> List(Queue queue, uint16_t filter = kFindAny);
  std::optional<EventInfo> Info(EventId e);
  // File 0 is the control file; the attachments follow.
  std::optional<std::string> ReadFile(EventId e, uint16_t file);
  // A TIFF page file of an attachment. Both count from 1.
  std::optional<std::string> ReadPage(EventId e, uint16_t attachment, uint8_t page);
  std::optional<std::vector<FTR>> ReadFtrs(EventId e);

  Result Reschedule(EventId e, DosDate date, DosTime time);
  Result Cancel(EventId e) { return Call(Cas::kCancel, {.bx = e}).ax; }
  Result Delete(EventId e, Queue queue, uint16_t file = 0);

  // ---- Any call

  Answer Call(Cas function, Registers registers = {}, ConstBytes data = {},
              uint8_t multiplex_id = 0);
  Answer Dos(DosCall function, uint8_t mode = 0, Registers registers = {}, ConstBytes data = {});
  // Reads an open file to its end, and closes it.
  std::optional<std::string> ReadAndClose(uint16_t handle);

  // Any packet of this session, and one that gets no reply.
  Answer Exchange(PacketClass packet_class, uint16_t ax, Registers registers = {},
                  ConstBytes data = {});
  bool Post(PacketClass packet_class, uint16_t ax, Registers registers = {}, ConstBytes data = {});

 private:
  Link& link_;
  std::chrono::milliseconds patience_;
  uint8_t slot_ = 0;
};

}  // namespace workstation

/*
 * Turns the client's operations into request packets and reads the replies. Post sends a packet,
 * Exchange also waits for the reply, and Call and Dos build AX for Exchange. Login comes first,
 * because the slot it stores goes into the packets that follow. A fax goes up in a fixed order:
 * new event, attachments, control file, commit. A server that stays silent shows as kNotServed in
 * AX and a length of 0.
 */
#include "workstation/client.h"

#include <algorithm>

namespace workstation {
namespace {

FTR Describe(const Attachment& attachment) {
  FTR ftr{};
  ftr.type = attachment.type;
  ftr.path = attachment.path;
  ftr.text_size = attachment.narrow ? 1 : 0;
  return ftr;
}

}  // namespace

std::string MakeControlFile(const Fax& fax) {
  ControlFile header{};
  header.transfer_type = fax.transfer_type;
  header.date = fax.date;
  header.time = fax.time;
  header.ftr_count = static_cast<uint16_t>(fax.attachments.size());
  // The FTRs begin after the header, the message and its closing NUL: a message of 10 characters
  // puts them at sizeof header + 11. A message above kLongestMessage would wrap this word, so
  // callers check the length first, as the command line's Parse does.
  header.ftr_offset = static_cast<uint16_t>(sizeof header + fax.message.size() + 1);
  header.destination = fax.destination;
  header.tag = fax.tag;
  header.cover_page = fax.cover_page;
  header.to_name = fax.to_name;
  header.from_name = fax.from_name;

  // The NUL is the + 1 counted in ftr_offset. The FTRs follow back to back, in the order of the
  // attachments.
  std::string file = std::string(AsText(BytesOf(header))) + fax.message + '\0';
  for (const Attachment& attachment : fax.attachments) {
    const FTR ftr = Describe(attachment);
    file += AsText(BytesOf(ftr));
  }
  return file;
}

bool Client::Post(PacketClass packet_class, uint16_t ax, Registers registers, ConstBytes data) {
  RequestPacket packet{};
  packet.packet_class = packet_class;
  packet.session = slot_;
  packet.ax = ax;
  packet.bx = registers.bx;
  packet.cx = registers.cx;
  packet.dx = registers.dx;
  // Data past kPacketDataSize is cut off here, so longer contents must be split beforehand, as
  // Upload does.
  const size_t size = std::min(data.size(), kPacketDataSize);
  std::copy_n(data.begin(), size, packet.data);
  return link_.Send(BytesOf(packet).first(WithData(size)));
}

// The next packet to arrive counts as the reply. A failed send and a reply that does not come
// within patience_ end alike.
Answer Client::Exchange(PacketClass packet_class, uint16_t ax, Registers registers,
                        ConstBytes data) {
  if (Post(packet_class, ax, registers, data)) {
    if (const auto reply = link_.Receive(patience_)) {
      return {Load<RequestPacket>(*reply), reply->size()};
    }
  }
  // The braces zero the length and the registers, so a caller that reads BX without a check, such
  // as Mailbox, gets 0.
  Answer silence{};
  silence.packet_class = PacketClass::kUnknown;
  silence.ax = kNotServed;
  return silence;
}

// The function is the second half of AX here, but the first in Dos, where the mode comes after it.
Answer Client::Call(Cas function, Registers registers, ConstBytes data, uint8_t multiplex_id) {
  return Exchange(PacketClass::kCasCall, MakeWord(multiplex_id, static_cast<uint8_t>(function)),
                  registers, data);
}

Answer Client::Dos(DosCall function, uint8_t mode, Registers registers, ConstBytes data) {
  return Exchange(PacketClass::kDosCall, MakeWord(static_cast<uint8_t>(function), mode), registers,
                  data);
}

std::optional<LoginResult> Client::Login(const Credentials& user) {
  LoginData login{};
  login.admin_rights = user.admin_rights;
  login.take_over = user.take_over;
  login.name = user.name;
  login.password.Fill(user.password);
  login.skip_clock_test = true;
  login.routing = user.routing.empty() ? user.name : user.routing;
  const Answer answer = Exchange(PacketClass::kLogin, 0, {.bx = kVersion301}, BytesOf(login));
  // The length, not AX, tells silence from a refusal, since AX is handed on as the login's result.
  if (answer.length == 0) return std::nullopt;
  // Stored whatever the result is; Post puts it into the packets from here on.
  slot_ = answer.session;
  return LoginResult{answer.ax.get()};
}

bool Client::Logout() { return Exchange(PacketClass::kLogout, 0).ax == kLoggedOut; }

MailboxId Client::Mailbox() { return Call(Cas::kWhoAmI).bx; }

EventId Client::NewEvent() {
  // A refusal lies outside 1 to kMaxEvent and becomes 0, so UploadFax needs a single test.
  const Result result = Exchange(PacketClass::kNewEvent, 0).ax;
  return IsEvent(result) ? result : 0;
}

// Opens with the size, gets a handle, sends the contents in pieces of kPacketDataSize and closes
// with an empty piece. AX carries the size of a piece, CX the window and BX the handle.
Result Client::Upload(std::string_view contents, bool same_number) {
  const UploadOpening opening{static_cast<uint32_t>(contents.size()), same_number};
  const uint16_t handle = Exchange(PacketClass::kUpload, 0, {}, BytesOf(opening)).ax;
  if (handle == 0) return kFileNotFound;
  if (handle >= kControlHandle) return handle;  // no handle, but a refusal

  // The window is the number of packets that may go unanswered.
  uint16_t window = 0;
  for (size_t sent = 0; sent < contents.size(); sent += kPacketDataSize) {
    const ConstBytes piece = AsBytes(contents.substr(sent, kPacketDataSize));
    const auto size = static_cast<uint16_t>(piece.size());
    // With a window of 3, the next three pieces are posted with 3, 2 and 1 in CX, and the fourth
    // waits for a reply, which sets the window anew. The first piece finds the window at 0 and so
    // is answered.
    if (window > 0) {
      if (!Post(PacketClass::kUpload, size, {handle, window--}, piece)) return kNotServed;
      continue;
    }
    const Answer answer = Exchange(PacketClass::kUpload, size, {handle}, piece);
    if (answer.ax == kNotServed) return kNotServed;
    window = answer.cx;
  }
  // A size of 0 marks the end; pieces in the loop have at least one byte. Empty contents skip the
  // loop and send just the opening and this packet.
  return Post(PacketClass::kUpload, 0, {handle}) ? kDone : kNotServed;
}

Result Client::UploadFax(const Fax& fax) {
  if (NewEvent() == 0) return kNotServed;
  for (const Attachment& attachment : fax.attachments) {
    // A library file still gets its FTR in the control file.
    if (NamesLibraryFile(attachment.path)) continue;
    // A nonzero result stops here, before the control file goes up.
    if (const Result refusal = Upload(attachment.contents)) return refusal;
  }
  return Upload(MakeControlFile(fax));
}

Result Client::Submit(const Fax& fax) {
  // Without a complete upload there is no commit. On success the caller gets the commit's result,
  // which IsEvent tells from a refusal.
  const Result refusal = UploadFax(fax);
  return refusal != kDone ? refusal : Commit();
}

Result Client::Forward(EventId source, const Fax& fax) {
  const Result refusal = UploadFax(fax);
  // Takes the place of Commit: kForward commits the new event, with the source's number in BX.
  return refusal != kDone ? refusal : Call(Cas::kForward, {.bx = source}).ax.get();
}

std::vector<EventId> Client::List(Queue queue, uint16_t filter) {
  std::vector<EventId> events;
  for (Cas find = Cas::kFindFirst;; find = Cas::kFindNext) {
    const Answer answer = Call(find, {.cx = filter, .dx = queue});
    // Whatever is not kDone ends the list, silence included, and the events found so far are
    // returned.
    if (answer.ax != kDone) return events;
    events.push_back(answer.bx);
  }
}

std::optional<EventInfo> Client::Info(EventId e) {
  const Answer answer = Call(Cas::kEventInfo, {.bx = e});
  if (answer.ax != kDone) return std::nullopt;
  return EventInfo{answer.cx.high, Load<ControlFile>(answer.data)};
}

std::optional<std::string> Client::ReadAndClose(uint16_t handle) {
  std::string contents;
  Answer answer;
  // A full piece means that more may follow. A file of exactly two pieces therefore takes a third
  // read, which returns 0 bytes.
  do {
    answer = Dos(DosCall::kRead, 0, {handle, kPacketDataSize});
    // AX is a byte count only while the carry is clear, and one above kPacketDataSize would reach
    // past the packet's data.
    if (answer.ax > kPacketDataSize || answer.packet_class != kCarryClear) break;
    contents += AsText(ConstBytes(answer.data, answer.ax));
  } while (answer.ax == kPacketDataSize);
  // The handle is closed after a failed read too, before the outcome is judged.
  Dos(DosCall::kClose, 0, {handle});
  // The end of a control file comes as a failure without an error code.
  if (answer.packet_class != kCarryClear && answer.ax != 0) return std::nullopt;
  return contents;
}

std::optional<std::string> Client::ReadFile(EventId e, uint16_t file) {
  const Answer answer = Call(Cas::kOpenFile, {e, file, kNoQueue});
  return answer.ax == kDone ? ReadAndClose(answer.bx) : std::nullopt;
}

std::optional<std::string> Client::ReadPage(EventId e, uint16_t attachment, uint8_t page) {
  const uint16_t file = kPageOfAttachment + attachment;
  // DX holds the page along with kNoQueue, which ReadFile passes alone.
  const Answer answer = Call(Cas::kOpenFile, {e, file, MakeWord(page, kNoQueue)});
  return answer.ax == kDone ? ReadAndClose(answer.bx) : std::nullopt;
}

std::optional<std::vector<FTR>> Client::ReadFtrs(EventId e) {
  const auto file = ReadFile(e, 0);
  if (!file) return std::nullopt;
  const auto header = Load<ControlFile>(AsBytes(*file));
  std::vector<FTR> ftrs;
  // FTRs count from 1, like the files they describe, so entry n - 1 of the result belongs to file
  // n.
  for (int n = 1; n <= header.ftr_count; ++n) {
    ftrs.push_back(Load<FTR>(AsBytes(*file), FtrPosition(header, n)));
  }
  return ftrs;
}

Result Client::Reschedule(EventId e, DosDate date, DosTime time) {
  // The time goes in CX and the date in DX, the reverse of the parameters.
  return Call(Cas::kReschedule, {e, PackTime(time), PackDate(date)}).ax;
}

Result Client::Delete(EventId e, Queue queue, uint16_t file) {
  return Call(Cas::kDeleteFile, {e, file, queue}).ax;
}

}  // namespace workstation

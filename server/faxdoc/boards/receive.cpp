/*
 * Turns a call or a message into an event in steps that can be repeated after a failure. TakeOnce
 * looks for a receipt and, without one, allocates an event, has DraftCall or DraftMessage fill it
 * under its draft name, and lets Publish give the control file its final name. Announce then sends
 * the notices and writes the audit row. A false result leaves the source in place to be offered
 * again.
 */
#include "server/faxdoc/boards/receive.h"

#include <map>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/file.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/boards/receipts.h"
#include "server/faxdoc/gammafax/gfax_interface.h"
#include "server/userdb/audit.h"
#include "server/userdb/notices.h"
#include "server/userdb/users.h"

namespace {

// ---- Routing

// The digits that the caller dialled through: "D=digits;" in the driver's text.
std::string_view DialledDigits(std::string_view text) {
  // "D=4711;X" gives "4711". Without a semicolon the rest of the text is taken, and without the
  // mark the whole of it.
  const size_t mark = text.find("D=");
  if (mark == text.npos) return text;
  text.remove_prefix(mark + 2);
  return text.substr(0, text.find(';'));
}

// A routing key is a prefix for the text, or "!" for none. An empty key routes nothing.
MailboxId RouteBy(const std::string& key, std::string_view text) {
  if (key.empty()) return 0;
  // For board 3, key "FAX" looks up "FAX03" and key "!" looks up "03".
  const std::string address = (key.starts_with('!') ? "" : key) + std::string(text);
  return IsBlank(address) ? 0 : FindRecipient(address);
}

// The first match wins: the header's addressee, then the dialled digits, the board number and the
// caller's CSID. An unrouted call goes to the public mailbox if the key for its transfer type
// allows it, but one of unknown event type goes to the server's.
MailboxId OwnerOfCall(const ControlFile& header, int board) {
  const std::string_view addressee = header.to_name.view();
  MailboxId owner = addressee.empty() || addressee[0] == ' ' ? 0 : FindRecipient(addressee);
  if (!owner) owner = RouteBy(Config.rs1, DialledDigits(header.destination.view()));
  if (!owner) owner = RouteBy(Config.rs2, Format("%02u", board));
  if (!owner) owner = RouteBy(Config.rs3, header.remote_csid.view());
  if (owner) return owner;

  const bool is_public = header.transfer_type == TransferType::kFile ? Config.xpf : Config.fpf;
  return is_public && header.event_type != CasEventType::kUnknown ? kPublicMailbox : kServerMailbox;
}

// Only a draft is moved, so a stop on the way leaves no event behind.
bool MoveDraft(EventId e, MailboxId owner) {
  if (owner == EvOwner[e]) return true;
  const std::string from = MailboxDir(EvOwner[e]), to = MailboxDir(owner);
  MakeMailboxDir(owner, false);
  UseDraftControlFile(e);
  bool moved = true;
  for (const MailboxFile& file : ListEventFiles(EvOwner[e], e)) {
    const std::string path = dos::JoinPath(from, file.name);
    // After the first failure nothing more is moved: that file and the remaining ones are deleted
    // from the old mailbox.
    moved = moved && RenameFile(path, dos::JoinPath(to, file.name));
    if (!moved) UnlinkFile(path);
  }
  // Set even after a failure, because files already moved now lie under the new owner when Publish
  // wipes the event.
  EvOwner[e] = owner;
  return moved;
}

// ---- Drafts

bool NameIncomingFiles(EventId e, const ControlFile& header) {
  for (int n = 1; n <= header.ftr_count; ++n) {
    auto ftr = ReadFtr(e, header, n);
    if (!ftr) return false;
    if (!BaseName(ftr->path.view()).empty()) continue;
    ftr->path = "INCOMING.DCX";
    if (!WriteFtr(e, header, n, *ftr)) return false;
  }
  return true;
}

void QueueCallForEngines(EventId e, const ControlFile& header) {
  const bool printable = header.event_type != CasEventType::kUnknown &&
                         (header.status == kStatusCompleted || !(Config.prs & kPrsOnlySuccessful));
  // Key prs may limit printing to completed calls; archiving takes failed and unknown ones as
  // well.
  if ((Config.prs & kPrsReceived) && printable) QueueForPrinting(e);
  if (Config.art & kArtReceived) QueueForArchiving(e);
}

std::optional<ControlFile> DraftCall(EventId e, int board) {
  // The owner can be found only from the imported header, so the draft starts in the public
  // mailbox and MoveDraft takes it on from there.
  EvOwner[e] = kPublicMailbox;
  if (!ImportReceivedFax(DraftName(e), e)) return std::nullopt;
  UseDraftControlFile(e);
  const auto header = ReadHeader(e);
  if (!header || !NameIncomingFiles(e, *header)) return std::nullopt;
  if (!MoveDraft(e, OwnerOfCall(*header, board))) return std::nullopt;
  Trace("Receive: E=%u B=%u C=%u", e, board, EvOwner[e]);
  QueueCallForEngines(e, *header);
  return header;
}

std::optional<ControlFile> DraftMessage(EventId e, EventId sender, MailboxId addressee) {
  EvOwner[e] = addressee;
  Log("Receiving IPM %03u -> %03u", EvOwner[sender], addressee);
  MakeMailboxDir(addressee, false);
  if (!CopyFile(DraftName(e), ControlFileName(sender))) return std::nullopt;
  UseDraftControlFile(e);
  auto header = Chain(e, sender) ? ReadHeader(e) : std::nullopt;
  if (!header || !MarkMessageTransferred(e, *header)) return std::nullopt;
  header->event_type = CasEventType::kReceive;
  SetEventTime(e, ServerTime());
  header->time = EvTime[e];
  header->date = EvDate[e];
  // The header is a copy of the sender's. A number left in it would make Announce take this
  // reception for one already audited.
  header->audit_number = 0;
  return header;
}

// Makes the draft an event that outlasts a stop, or else clears it away.
bool Publish(EventId e, std::optional<ControlFile> header, int board, ReceptionSource source) {
  if (header) {
    header->owner = EvOwner[e];
    // The placeholder for a blank CSID goes in here, after OwnerOfCall has routed on the raw text.
    header->remote_csid = CsidText(*header);
    BytesOf(*header)[ControlFile::kReceivingBoardOffset] = board;
    EvFlagsA[e] |= static_cast<uint8_t>(header->event_type) & kCasTypeMask;
    SetEventBoard(e, board);
  }
  // The order matters: a stop after the receipt leaves only a draft, while publishing first could
  // leave an event that FindReceipt does not know, and the source would be taken twice.
  if (!header || !WriteHeader(e, *header) || !WriteReceipt(e, source) || !PublishControlFile(e)) {
    Log("!Receive: could not store event #%u -- will try again", e);
    DropReceipts(source.sender);
    WipeEvent(e);
    return false;
  }
  EvTime[e] = header->time;
  EvDate[e] = header->date;
  // Counted only after publishing, so a failed attempt does not raise the totals.
  TypeAsReception(e, *header);
  if (!(EvFlagsB[e] & kAwaitsTiffToDcx)) IndexEvent(e);  // else the converter does
  return true;
}

// ---- Telling of it

void NotifyOfReception(MailboxId owner, const std::string& csid) {
  const DosTime now = ServerGetTime();
  const auto notice = [&](const char* what) {
    return Format("Talvex: %s received at %02d:%02d from %s", what, now.hour, now.minute,
                  csid.c_str());
  };
  if (owner == kServerMailbox) {
    if (Config.adn & kAdnFaxReceived) NotifyAdmins(notice("Fax"));
  } else if (owner == kPublicMailbox) {
    if (Config.usn & kUsnPublicFax) NotifyAllUsers(notice("Public fax"));
    if (Config.adn & kAdnFaxReceived) NotifyAdmins(notice("Public fax"));
  } else if (Config.usn & kUsnPrivateFax) {
    NotifyUser(owner, notice("Private fax"));
  }
}

// What the audit row gave a reception whose header could not take it yet.
struct Unrecorded {
  uint16_t time, date;  // of the event that it belongs to, which may have gone since
  uint8_t board, retries;
  uint32_t audit_number;
};
std::map<EventId, Unrecorded> unrecorded;

// The audit number shows whether this was done before a stop. False when the header could not be
// written: the reception is then offered again, and only the header is written.
bool Announce(EventId e) {
  auto header = EventExists(e) ? ReadHeader(e) : std::nullopt;
  // Taken out of the map whatever follows; another failed write puts it back below.
  const auto kept = unrecorded.extract(e);
  if (!header || !IsReception(*header) || header->audit_number != 0) return true;
  // The event number alone could now belong to another event, so time and date must match too. On
  // a match the notices and the audit row are skipped, as the first attempt made them.
  if (kept && kept.mapped().time == header->time && kept.mapped().date == header->date) {
    header->board = kept.mapped().board;
    header->retries = kept.mapped().retries;
    header->audit_number = kept.mapped().audit_number;
  } else {
    NotifyOfReception(EvOwner[e], CsidText(*header));
    WriteAudit(*header, 0, EventBoard(e), EvOwner[e], e, true);
    FlushQueue();
  }
  const bool written = WriteHeader(e, *header);
  CacheCloseFile(e);
  if (!written) {
    Log("!Receive: could not record event #%u -- will try again", e);
    unrecorded.emplace(e, Unrecorded{header->time, header->date, header->board, header->retries,
                                     header->audit_number});
    return false;
  }
  CheckDiskSpace(0);
  return true;
}

// Makes one event of the source, however often it is offered. Returns whether there is one.
bool TakeOnce(ReceptionSource source, int board, const auto& draft) {
  // A known source goes straight to Announce, which finishes what an earlier attempt left undone.
  EventId e = FindReceipt(source);
  if (!e) {
    DropReceipts(source.sender);
    e = AllocEvent(kEvReceivedFax | kEvLogged);
    if (!e) return false;
    Trace("*Receive: E=%u B=%u", e, board);
    if (!Publish(e, draft(e), board, source)) return false;
  }
  return Announce(e);
}

}  // namespace

void Receive(int board) {
  const ReceptionSource call{.sender = 0, .ticket = GFaxCallTicket()};
  if (!TakeOnce(call, board, [&](EventId e) { return DraftCall(e, board); })) {
    GFaxLeaveCall();
  } else if (GFaxAcceptCall()) {
    DropReceipts(call.sender);
  }
}

bool DeliverMessage() {
  BoardEntry& entry = Boards[kMessageBoard];
  const auto draft = [&](EventId e) { return DraftMessage(e, entry.event, entry.result); };
  if (!TakeOnce(MessageSource(entry.event), kMessageBoard, draft)) return false;
  // Cleared only once the addressee has the event; until then the mailbox number stays for the
  // next attempt. The receipt is left for Finish in reclaim.cpp, which drops it when the sender's
  // extract is gone.
  entry.result = 0;
  return true;
}

void TypeAsReception(EventId e, const ControlFile& header) {
  const bool file = header.transfer_type == TransferType::kFile;
  EvType[e] = kEvLogged;
  // A file transfer counts even with no FTRs, but a fax without one, or a call of unknown type,
  // stays merely logged.
  if (header.event_type == CasEventType::kUnknown || (header.ftr_count == 0 && !file)) return;
  EvType[e] |= file ? kEvReceivedFile : kEvReceivedFax;
  ++(file ? ReceivedFileCount : ReceivedFaxCount);
  ReceivedAttachments += header.ftr_count;
}

bool MarkMessageTransferred(EventId e, ControlFile& header) {
  header.status = kStatusCompleted;
  header.pages_sent = header.total_pages;
  header.files_sent = header.ftr_count;
  header.remote_csid = Config.svn;
  header.error_count = 0;
  for (int n = 1; n <= header.ftr_count; ++n) {
    auto ftr = ReadFtr(e, header, n);
    // Some FTRs may already be updated by now. A repeated call writes the same values to them
    // again.
    if (!ftr) return false;
    ftr->bytes_sent = ftr->file_size;
    ftr->pages_sent = ftr->page_count;
    if (!WriteFtr(e, header, n, *ftr)) return false;
  }
  return true;
}

std::string CsidText(const ControlFile& header) {
  return IsBlank(header.remote_csid.view()) ? "*No CSID*" : header.remote_csid.str();
}

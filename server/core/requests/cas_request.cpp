/*
 * Serves a CAS call by finding the function code from the low byte of AX in a table and running
 * the handler listed there. The adapters above the table bring services with other signatures to
 * the one shape that it holds: session and packet in, Reply out. A Reply pairs a result word with
 * how much of the packet goes back, so a handler leaves further answers in the packet's registers
 * or data. CasRequest is the only way in, and the dispatcher sends what it returns.
 */
#include <algorithm>
#include <cstddef>

#include "server/core/requests/access.h"
#include "server/core/requests/cas_calls.h"
#include "server/core/requests/destination.h"
#include "server/core/requests/dispatch.h"
#include "server/core/requests/server_info.h"
#include "server/core/requests/submit.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/gammafax/gfax_interface.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/profile.h"
#include "server/userdb/users.h"

namespace {

Reply Installed(SessionRec&, RequestPacket& packet) { return MakeWord(packet.ax.high, 0xFF); }
Reply Diagnostics(SessionRec&, RequestPacket&) { return kDone; }
Reply HardwareStatus(SessionRec&, RequestPacket&) { return GFaxHwStatus(); }
Reply GetExternalData(SessionRec&, RequestPacket& packet) {
  return ReplyWith(packet, ExternalData);
}

Reply Submit(SessionRec& session, RequestPacket&) { return SubmitTask(session); }
Reply Forward(SessionRec& session, RequestPacket& packet) {
  return ForwardEvent(session, packet.bx);
}
Reply Destination(SessionRec&, RequestPacket& packet) { return CheckDestination(packet); }

Reply Statistics(SessionRec&, RequestPacket& packet) {
  return ReplyWith(packet, ServerStatistics());
}
// The get and the set function both land here; RemoteSetting can tell them apart only by the
// packet, which it therefore gets whole.
Reply Setting(SessionRec& session, RequestPacket& packet) {
  return {RemoteSetting(session.Rights, packet), kThroughDx};
}
Reply Retries(SessionRec& session, RequestPacket& packet) {
  // The braces evaluate left to right, so BX is tested after RemoteRetryLists has run. BX of 0
  // sends a whole RetryLists in the data, and other values send the registers through AX alone.
  return {RemoteRetryLists(session.Rights, packet),
          packet.bx == 0 ? WithData(sizeof(RetryLists)) : kThroughAx};
}

// Six table entries lead here, and the function code itself becomes the ProfileFunction that
// UProfile carries out. The length stops at `unused`, so the tail of the record stays off the
// network.
Reply Profile(SessionRec& session, RequestPacket& packet) {
  return IfDone(UProfile(ProfileFunction{packet.ax.low}, session, packet),
                WithData(offsetof(UserProfile, unused)));
}
// The supervisor test comes first, so other users get kDenied whether or not BX names somebody who
// is logged in.
Reply Disconnect(SessionRec& session, RequestPacket& packet) {
  if (!IsSupervisor(session)) return kDenied;
  return DisconnectUser(packet.bx) ? kDone : kNotLoggedIn;
}
Reply RemoveUser(SessionRec& session, RequestPacket& packet) {
  if (!IsSupervisor(session)) return kDenied;
  return DeleteUser(packet.bx) ? kDone : kNoSuchUser;
}

// The phone book has two kinds of service: those that reply themselves, and the others.
template <void (*kService)(const SessionRec&, RequestPacket&)>
Reply Replies(SessionRec& session, RequestPacket& packet) {
  // The service is a template argument, so each one yields an ordinary function whose address fits
  // the table.
  kService(session, packet);
  return kReplied;
}
// A service that also answers in BX must be listed with a longer length, as PhonebookAdd is with
// kThroughBx.
template <Result (*kService)(const SessionRec&, RequestPacket&), uint16_t kLength = kThroughAx>
Reply Returns(SessionRec& session, RequestPacket& packet) {
  return {kService(session, packet), kLength};
}

struct CasEntry {
  Cas function;
  Reply (*handler)(SessionRec&, RequestPacket&);
};

// The search takes the first match, so a function listed twice would never reach its second
// handler; otherwise the order is free. Where several functions share a handler, as with
// FindEntryOld, the handler looks at AX again to tell them apart.
constexpr CasEntry kCasTable[] = {
    {Cas::kInstalled, Installed},
    {Cas::kSubmit, Submit},
    {Cas::kAbort, AbortCurrent},
    {Cas::kFindFirst, FindEntryOld},
    {Cas::kFindNext, FindEntryOld},
    {Cas::kOpenFile, OpenFile},
    {Cas::kDeleteFile, DeleteFileCall},
    {Cas::kDeleteAll, DeleteAll},
    {Cas::kGetDate, GetDate},
    {Cas::kSetDate, SetDate},
    {Cas::kGetTime, GetTime},
    {Cas::kSetTime, SetTime},
    {Cas::kExternalData, GetExternalData},
    {Cas::kAnswering, BoardAnswering},
    {Cas::kCurrentStatus, CurrentEventStatus},
    {Cas::kQueueStatus, QueueStatus},
    {Cas::kHardwareStatus, HardwareStatus},
    {Cas::kDiagnostics, Diagnostics},
    {Cas::kMoveFile, MoveFileCall},
    {Cas::kCoverStatus, CoverStatus},
    {Cas::kPhonebookOpen, Replies<PhonebookOpen>},
    {Cas::kPhonebookClose, Returns<PhonebookClose>},
    {Cas::kPhonebookInfo, Replies<PhonebookInfo>},
    {Cas::kPhonebookGet, Replies<PhonebookGet>},
    {Cas::kPhonebookNext, Replies<PhonebookNext>},
    {Cas::kPhonebookAdd, Returns<PhonebookAdd, kThroughBx>},
    {Cas::kPhonebookDelete, Returns<PhonebookDelete>},
    {Cas::kGroupAdd, Returns<GroupAddMember>},
    {Cas::kGroupRemove, Returns<GroupRemoveMember>},
    {Cas::kGroupList, Replies<GroupList>},
    {Cas::kFindFirstInfo, FindEntryNew},
    {Cas::kFindNextInfo, FindEntryNew},
    {Cas::kEventInfo, EventInfo},
    {Cas::kForward, Forward},
    {Cas::kPrintHold, PrintHold},
    {Cas::kStatistics, Statistics},
    {Cas::kBoardInfo, BoardInfoPage},
    {Cas::kGetSetting, Setting},
    {Cas::kSetSetting, Setting},
    {Cas::kBoardMode, BoardMode},
    {Cas::kRetryLists, Retries},
    {Cas::kWriteProfile, Profile},
    {Cas::kProfileByName, Profile},
    {Cas::kProfileByMailbox, Profile},
    {Cas::kDisconnectUser, Disconnect},
    {Cas::kDeleteUser, RemoveUser},
    {Cas::kWhoAmI, WhoAmI},
    {Cas::kCheckDestination, Destination},
    {Cas::kCancel, CancelCall},
    {Cas::kClaim, TakeClaim},
    {Cas::kReschedule, Reschedule},
    {Cas::kOpenByPath, OpenByPath},
    {Cas::kAttachmentsPresent, AttachmentsPresent},
    {Cas::kRecordExchange, RecordExchange},
    {Cas::kWatchdog, WatchdogSettings},
    {Cas::kEventLock, EventLock},
    {Cas::kRemoteConsole, RemoteConsole},
    {Cas::kWideWriteProfile, Profile},
    {Cas::kWideProfileByName, Profile},
    {Cas::kWideProfileByMailbox, Profile},
};

}  // namespace

Reply CasRequest(SessionRec& session, RequestPacket& packet) {
  // GwDos writes the high byte of AX to this same field, so the value alone does not tell a CAS
  // function from a DOS one.
  session.LastFunc = packet.ax.low;
  const auto entry = std::ranges::find(kCasTable, Cas{packet.ax.low}, &CasEntry::function);
  if (entry != std::end(kCasTable)) return entry->handler(session, packet);
  // The number logged here is the mailbox, while the dispatcher passes the session number for an
  // unknown packet class.
  LogUnknownPacket(packet.ax.low, session.Mailbox);
  return kNotServed;
}

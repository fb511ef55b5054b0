#include <algorithm>

#include "server/core/failure.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/requests/protocol.h"
#include "server/core/requests/session.h"
#include "server/core/requests/upload.h"
#include "server/transport/xp.h"
#include "server/userdb/phone_book.h"

namespace {

// Files that sessions open for reading. What they leave gives every session its upload file.
constexpr int kFilesOfOneSession = 40;
constexpr int kFilesOfAllSessions = 160;
static_assert(kFilesOfAllSessions + kMaxSessions <= kSessionHandles);

}  // namespace

bool MayOpenAnotherFile(const SessionRec& session) {
  const uint8_t slot = SlotOf(session);
  int own = 0;
  int all = 0;
  for (int handle = 1; handle < kControlHandle; ++handle) {
    const uint8_t tag = HandleTag(handle);
    own += (tag == slot) + (CtrlTag(handle) == slot);
    all += tag != 0 && tag != kServerTag;
  }
  return own < kFilesOfOneSession && all < kFilesOfAllSessions;
}

void InitSessionState(SessionRec& session) {
  session.FindDir.fill(kNoFindYet);
  session.LastFunc = 0;
  session.UploadCount = 0;
  session.UploadEvent = 0;
}

void ReleaseSession(uint8_t slot) {
  if (!Holds(slot == kServerTag || (slot >= 1 && slot <= kMaxSessions), slot)) return;
  CtrlCloseAll(slot);
  TrackedCloseAll(slot);
  if (slot == kServerTag) return;

  SessionRec& session = Sessions[slot];
  if (session.Mailbox != 0) {
    std::ranges::replace(ClaimTable, session.Mailbox, MailboxId{0});
    PhonebookCloseAll(session.Mailbox);
  }
  AbandonUpload(session);
}

void EndSession(uint8_t slot) {
  if (Sessions[slot].Mailbox == 0) return;
  ReleaseSession(slot);
  Sessions[slot].Mailbox = 0;
  --OpenSessions;
}

void DropSession(uint8_t slot) {
  const SessionRec& session = Sessions[slot];
  // A station that logs in again over the connection that it had still needs it for the answer.
  const bool in_use = session.Sender == SenderBeingServed;
  if (session.Mailbox != 0 && !in_use) XP_Disconnect(session.Connection, session.Sender);
  EndSession(slot);
}

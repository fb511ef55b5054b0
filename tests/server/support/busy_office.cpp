/*
 * Drives a whole server with a fixed mix of faxes and then checks what became of each one. Work()
 * begins two faxes per virtual second, Begin() submits each or places it as an incoming call, and
 * Audit() compares queues and line with what must be there. Sending and checking both work out
 * number, pages and users from the fax's id, so they cannot disagree. Audit() counts on Work()
 * having settled, or it reports faxes still under way.
 */
#include "tests/server/support/busy_office.h"

#include <algorithm>
#include <cstdlib>

#include "base/format.h"
#include "platform/pc/host.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/control_cache.h"
#include "server/faxdoc/boards/board_table.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"

namespace fs = std::filesystem;

namespace {

// So slow a line that the server has filled the last board before the first is free again.
constexpr char kPageMilliseconds[] = "60000";
constexpr int kFirstBoardNumber = 101;
constexpr int kFaxesPerSecond = 2;

std::string NameOf(int mailbox) { return Format("USER%d", mailbox); }

}  // namespace

std::string AllBoardsSettings() {
  std::string modes = "brb=", ids = "\nbrd=";
  for (int board = 1; board <= kMaxBoards; ++board) {
    modes += Format("%d,", kBoardSendsAndAnswers);
    ids += Format("%d,", kBoardIdBase + board);
  }
  return modes + ids;
}

std::vector<Bitmap> BusyOffice::Expected::pages() const {
  std::vector<Bitmap> pages;
  // One to three pages, and no two faxes share a page number: fax 5 has 5 % 3 + 1 = 3 pages, made
  // from 15, 16 and 17, and fax 6 has one, from 18.
  for (int page = 0; page <= id % 3; ++page) pages.push_back(TestPage(id * 3 + page));
  return pages;
}

BusyOffice::BusyOffice() {
  setenv("TALVEX_PAGE_MS", kPageMilliseconds, 1);
  pc::Boot();
  server_.Start(AllBoardsSettings());
  // The nth login must get mailbox n, since faxes are addressed by NameOf() of the receiver's
  // Mailbox(). The pointers stay good because TestServer keeps its users in a list.
  for (int mailbox = 1; mailbox <= kMaxSessions; ++mailbox) {
    users_.push_back(&server_.Login(NameOf(mailbox)));
  }
}

workstation::Fax BusyOffice::Compose(const Expected& fax) {
  workstation::Fax composed{.destination = fax.number(), .tag = fax.number()};
  if (fax.kind() == kPrintFile) {
    // The form feed makes two pages, as WasSentRightly() expects; a covered text reaches two with
    // its cover page.
    composed.attachments = {{FileType::kPcl, "\033EOrder " + fax.number() + "\fTerms\f\033E"}};
  } else if (fax.kind() == kCoveredText) {
    composed.attachments = {{FileType::kText, "Order " + fax.number() + "\r\n"}};
    composed.cover_page = true;
  } else {
    composed.attachments = {{FileType::kDcx, DcxFile(fax.pages())}};
  }
  if (fax.kind() == kMessage) composed.destination = "{" + NameOf(ReceiverOf(fax).Mailbox()) + "}";
  return composed;
}

void BusyOffice::Begin(Expected& fax) {
  // Counted before anything can arrive, for Settled() to wait for. A message counts too, as it
  // ends in the receiver's queue.
  receptions_ += fax.kind() == kIncoming || fax.kind() == kMessage;
  if (fax.kind() == kIncoming) {
    std::vector<std::string> files;
    for (const Bitmap& page : fax.pages()) files.push_back(TiffFile({page}));
    const std::string info =
        "kind=fax\ncsid=" + fax.number() + "\naddressee=" + NameOf(ReceiverOf(fax).Mailbox());
    const std::string board = std::to_string(kFirstBoardNumber + fax.id % kMaxBoards);
    return PlaceCall(server_.Line(board), fax.number(), info, files);
  }
  // The line must know its answer before the submit, which may already turn the server's main
  // loop.
  if (fax.kind() == kBusyAtFirst) WriteHostFile(server_.Line(fax.number()) / "answer", "busy\n");
  if (fax.kind() == kVoiceAnswers) WriteHostFile(server_.Line(fax.number()) / "answer", "voice\n");
  const Result result = SenderOf(fax).Submit(Compose(fax));
  if (workstation::IsEvent(result)) fax.sent = result;
}

void BusyOffice::WatchBoards() {
  std::bitset<kMaxBoards> sending;
  for (int board = 1; board <= kMaxBoards; ++board) sending[board - 1] = Boards[board].event != 0;
  // With 32 boards, 16 must be sending at once before any of them counts; a lone sender adds
  // nothing.
  if (sending.count() >= kMaxBoards / 2) loaded_ |= sending;
}

bool BusyOffice::Settled() const {
  // A call just placed may be in no queue yet, so an empty task queue alone could end the work too
  // soon. Receptions beyond those expected also settle, and Audit() then finds them.
  return CtrlFiles.members[kTaskQueue] == 0 && CtrlFiles.members[kReceiveQueue] >= receptions_ &&
         !EnginesHaveWork();
}

void BusyOffice::Work(int faxes) {
  const int end = faxes_.size() + faxes;
  // Everyone in turn looks at a queue. What never settles is left for the audit to name.
  for (int second = 0; second < 600 + 20 * faxes; ++second) {
    for (int n = 0; n < kFaxesPerSecond && std::ssize(faxes_) < end; ++n) {
      // The size is read before the vector grows, so the id is the fax's index. The reference is
      // good only until the next fax is added.
      Begin(faxes_.emplace_back(Expected{static_cast<int>(faxes_.size())}));
    }
    users_[second % users_.size()]->List(static_cast<Queue>(second % kQueueCount));
    server_.RunFor(1s);
    WatchBoards();
    if (Settled() && std::ssize(faxes_) == end) return;
  }
}

bool BusyOffice::WasSentRightly(const Expected& fax) {
  const auto info = SenderOf(fax).Info(fax.sent);
  if (!info || info->queue != kLogQueue || info->header.tag.view() != fax.number()) return false;
  const auto calls = server_.Calls(fax.number());
  if (fax.kind() == kVoiceAnswers) return info->header.status < 0 && calls.empty();
  if (info->header.status != kStatusCompleted) return false;
  if (fax.kind() == kMessage) return calls.empty();
  if (calls.size() != 1 || info->header.retries != (fax.kind() == kBusyAtFirst)) return false;

  const std::vector<Bitmap> pages = CallPages(calls[0]);
  if (fax.kind() != kPrintFile && fax.kind() != kCoveredText) return pages == fax.pages();
  return pages.size() == 2 && std::ranges::all_of(pages, CountInk);
}

bool BusyOffice::WasReceivedRightly(const Expected& fax) {
  TestUser& user = ReceiverOf(fax);
  std::vector<EventId> copies = user.List(kReceiveQueue);
  // A call that came in carries the number as its CSID, a message as its tag. What remains must be
  // one copy: none means lost, two means doubled.
  std::erase_if(copies, [&](EventId e) {
    const ControlFile header = user.Info(e).value().header;
    return header.remote_csid.view() != fax.number() && header.tag.view() != fax.number();
  });
  return copies.size() == 1 && DcxPages(user.ReadFile(copies[0], 1).value_or("")) == fax.pages();
}

std::vector<std::string> BusyOffice::Audit() {
  std::vector<std::string> faults;
  int events = 0;
  for (const Expected& fax : faxes_) {
    const bool sent = fax.kind() != kIncoming;
    const bool received = fax.kind() == kIncoming || fax.kind() == kMessage;
    // A message makes two events, one for each side: faxes 0 to 6 give six sends and two
    // receptions, so 8.
    events += sent + received;
    if (sent && !WasSentRightly(fax)) {
      faults.push_back(Format("the send of fax %d, event %d", fax.id, fax.sent));
    }
    if (received && !WasReceivedRightly(fax)) {
      faults.push_back(Format("the reception of fax %d", fax.id));
    }
  }
  if (QueueCount != events) faults.push_back(Format("%d events for %d", QueueCount, events));
  for (int board = 0; board < kMaxBoards; ++board) {
    for (const std::string& name :
         NamesIn(server_.Line(std::to_string(kFirstBoardNumber + board)))) {
      faults.push_back("left on the line: " + name);
    }
  }
  return faults;
}

int BusyOffice::OpenFiles() const {
  // The links under /proc/self/fd hold resolved paths, so the root must be resolved too, or a
  // symbolic link in it would hide every match.
  const std::string root = fs::canonical(server_.pc.root());
  int open = 0;
  for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
    open += fs::read_symlink(descriptor).string().starts_with(root);
  }
  return open - GetCacheFigures().kept_open;
}

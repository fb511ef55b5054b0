/*
 * Runs a send as a chain of short steps: `step_` holds the next method, and each returns how long
 * to wait before Step() is called again. Dial() and Connect() set the call up, then SendPage() or
 * SendFilePart() takes turns with CountPage() until the items are used up and Deliver() hands over
 * the draft. Failures go to End(), which settles the outcome in `record_`. Report() then repeats
 * until the queue file has taken that record.
 */
#include "platform/gfax/outgoing_call.h"

#include <algorithm>

#include "platform/gfax/incoming_call.h"
#include "platform/gfax/queue_file.h"
#include "platform/pc/file.h"
#include "platform/pc/host.h"

namespace gfax {
namespace {

// Dialling takes as long as a page, up to this.
constexpr std::chrono::milliseconds kLongestDialling{200};

std::unique_ptr<Document> OpenDocument(const SendItem& item) {
  const std::optional<std::string> contents = dos::ReadWholeFile(item.path);
  if (!contents) return nullptr;
  // An item with `includes` is text from the start; another is tried as an image first and becomes
  // text if it is none.
  std::unique_ptr<Document> image = item.style.includes ? nullptr : OpenImage(*contents);
  return image ? std::move(image) : OpenText(*contents, item.style);
}

}  // namespace

QueueRecord OutcomeOf(QueueRecord submission, uint16_t result) {
  // A polled send keeps its type; any other submission, a poll included, is reported as a send.
  if (submission.type != kPolledSendRecord) submission.type = kSendRecord;
  submission.flags = 0;
  submission.result = result;
  return submission;
}

void OutgoingCall::Abort() {
  // Once Report() is next, `record_` holds the outcome, and a second End() would overwrite it.
  if (step_ != &OutgoingCall::Report) End(kCallAborted);
}

NextStep OutgoingCall::Then(NextStep (OutgoingCall::*step)(), pc::Duration wait) {
  step_ = step;
  return wait;
}

NextStep OutgoingCall::Dial() {
  status_.phase = kDialling;
  record_.pages_sent = 0;
  number_ = DialledNumber(record_);
  if (number_.empty()) return End(kNoNumber);
  if (record_.type != kPollRecord) {
    // Listed before the line is dialled, so that a bad list costs no call. A poll sends nothing
    // and has no list.
    if (const CallResult problem = ListSendItems(record_, items_)) return End(problem);
  }
  return Then(&OutgoingCall::Connect, std::min(pc::Host().page_time, kLongestDialling));
}

NextStep OutgoingCall::Connect() {
  using line::Answer;
  const std::optional<Answer> answer = line::Dial(number_);
  if (!answer) return End(kLineFault);
  // Leaves without End(), so no outcome is entered in kSentList.
  if (answer->kind == Answer::kHang) return kCallOver;
  if (answer->kind == Answer::kBusy) return End(kLineBusy);
  if (answer->kind == Answer::kNoAnswer) return End(kNoAnswer);
  if (answer->kind == Answer::kVoice) return End(kVoiceAnswered);
  if (answer->kind == Answer::kCode) return End(answer->code);

  // Set only for answers that made a connection, because End() notes a connection when this has a
  // value. A broken call counts as one, a busy line does not.
  connected_at_ = pc::Now();
  record_.remote_csid = number_;
  if (answer->kind == Answer::kBroken) return End(kCallBroken);
  if (record_.type == kPollRecord) return End(kNothingToPoll);

  line::CallInfo info{record_.file_transfer != 0, record_.csid.str()};
  if (record_.options & kWithNsf) info.addressee = record_.nsf_addressee.view();
  // If the draft's directory cannot be made, it shows at the first Append(), as kLineFault.
  draft_.emplace(number_, info);
  status_.phase = kTransferring;
  status_.flags = kSending;
  return Then(record_.file_transfer ? &OutgoingCall::SendFilePart : &OutgoingCall::SendPage);
}

NextStep OutgoingCall::SendPage() {
  if (item_ == items_.size()) return Deliver();
  if (!document_) document_ = OpenDocument(items_[item_]);
  if (!document_) return End(kDocumentUnreadable);

  const std::optional<Page> page = document_->NextPage();
  // No page means the end of this document or damage in it. Only the first moves on to the next
  // item.
  if (!page) {
    if (document_->damaged()) return End(kDocumentUnreadable);
    document_.reset();
    ++item_;
    return kAtOnce;
  }
  if (record_.pages_sent == line::kMaxFiles) return End(kTooManyPages);
  // Pages are numbered through all documents of the call: if the first has 3, the second starts at
  // 4.
  if (!draft_->Append(record_.pages_sent + 1, PageFile(*page), true)) return End(kLineFault);
  status_.flags = kSending | (page->fine ? kFineCall : 0);
  return Then(&OutgoingCall::CountPage, pc::Host().page_time);
}

NextStep OutgoingCall::SendFilePart() {
  if (item_ == items_.size()) return Deliver();
  if (record_.pages_sent == line::kMaxFiles) return End(kTooManyPages);

  const dos::File file(dos::Open(items_[item_].path, dos::kRead | dos::kDenyNone));
  // Negative when the file cannot be opened, and also when it has shrunk since the last part: at
  // position 1000, a length of 400 gives -600.
  const int32_t left = file ? dos::Length(file.handle()) - position_ : -1;
  if (left < 0) return End(kDocumentUnreadable);
  std::vector<uint8_t> part(std::min<size_t>(left, kChunkBytes));
  if (!dos::ReadAt(file.handle(), position_, part)) return End(kDocumentUnreadable);

  // With exactly kChunkBytes left this is the last part, so no empty one follows. Until then
  // `pages_sent` stays as it is, and all parts go to the same file of the draft.
  const bool last = std::ssize(part) == left;
  if (!draft_->Append(record_.pages_sent + 1, part, last)) return End(kLineFault);
  position_ += part.size();
  if (!last) return kAtOnce;
  position_ = 0;
  ++item_;
  return Then(&OutgoingCall::CountPage, pc::Host().page_time);
}

NextStep OutgoingCall::CountPage() {
  // Counted only after the page time has passed, so an abort during it finds the page not yet
  // counted.
  record_.pages_sent += 1;
  status_.page_counter -= 1;
  return Then(record_.file_transfer ? &OutgoingCall::SendFilePart : &OutgoingCall::SendPage);
}

// Reported in the same step, so that a stop seldom falls between the two and repeats the call.
NextStep OutgoingCall::Deliver() {
  // The draft is delivered before End() runs, which discards it; an undelivered one is thereby
  // removed from the line.
  End(draft_->Deliver() ? kCallDone : kLineFault);
  return Report();
}

NextStep OutgoingCall::End(uint16_t result) {
  draft_.reset();
  document_.reset();
  record_ = OutcomeOf(record_, result);
  if (result != kCallDone) record_.pages_sent = 0;  // the far end keeps none of them
  if (connected_at_) NoteConnection(record_, *connected_at_);
  status_.phase = kHangingUp;
  if (result != kCallDone) status_.flags = kCallFailed;
  return Then(&OutgoingCall::Report);
}

// The channel stays busy until the queue file has the outcome; else the send would be repeated.
NextStep OutgoingCall::Report() {
  // `step_` still points here, so the next step tries again. After a mended queue file that is at
  // once, otherwise after a pause.
  if (QueueFile(QueuePath()).Append(kSentList, record_) == kQueueOk) return kCallOver;
  return MendQueueFile() ? kAtOnce : kRetryPause;
}

}  // namespace gfax

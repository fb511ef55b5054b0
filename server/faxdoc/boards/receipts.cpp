/*
 * Keeps each receipt twice, as a file and as a row in memory. Lookups use only the rows, which
 * WriteReceipt adds and AdoptReceipt rebuilds from the files; DropReceipts removes both.
 */
#include "server/faxdoc/boards/receipts.h"

#include <string>
#include <vector>

#include "platform/pc/file.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"

namespace {

struct Receipt {
  ReceptionSource source;
  EventId event;
  std::string path;  // the event may be deleted before its receipt is dropped
};
std::vector<Receipt> receipts;

}  // namespace

ReceptionSource MessageSource(EventId sender) { return {sender, QueueKey(sender)}; }

bool WriteReceipt(EventId e, ReceptionSource source) {
  const TrackedFile file(ZORcreat(ReceiptName(e)));
  // The row is added only once the file is complete, so a failed write leaves nothing for
  // FindReceipt.
  if (!file || !dos::WriteExactly(file.handle(), BytesOf(source))) return false;
  receipts.push_back({source, e, ReceiptName(e)});
  return true;
}

EventId FindReceipt(ReceptionSource source) {
  for (const Receipt& receipt : receipts) {
    // A zero ticket identifies no source and matches nothing, not even another zero.
    if (receipt.source.sender == source.sender && receipt.source.ticket == source.ticket &&
        source.ticket != 0) {
      return receipt.event;
    }
  }
  return 0;
}

void DropReceipts(EventId sender) {
  const auto of_sender = [&](const Receipt& receipt) { return receipt.source.sender == sender; };
  for (const Receipt& receipt : receipts) {
    if (of_sender(receipt)) UnlinkFile(receipt.path);
  }
  std::erase_if(receipts, of_sender);
}

void AdoptReceipt(EventId e) {
  const auto source =
      Load<ReceptionSource>(AsBytes(dos::ReadWholeFile(ReceiptName(e)).value_or("")));
  // With sender 0 there is no event to check, so a call's receipt is kept. A message's is kept
  // only while its sender is still a task.
  if (source.sender == 0 || (EventExists(source.sender) && InTaskQueue(source.sender))) {
    receipts.push_back({source, e, ReceiptName(e)});
  } else {
    UnlinkFile(ReceiptName(e));
  }
}

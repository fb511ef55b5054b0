/*
 * Reads, counts, adds and removes records in the lists of the queue file. Nothing is kept open
 * between calls: a walk goes on from the record that the caller hands back to GFaxQueueReadNext.
 * Lookups copy a whole list, reverse it when it is wanted from the tail, and share one search that
 * applies the tag filter. New sends go into the pending list, directly or after the pipe has
 * failed.
 */
#include "server/faxdoc/gammafax/gfax_queue.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "server/faxdoc/gammafax/gfax_link.h"

namespace {

constexpr size_t kMaxFilterLength = 34;
constexpr int kSubmitTries = 10;
constexpr int kSubmitPauseMs = 1000;

bool Matches(const GFaxQueueRecord& record, std::string_view filter) {
  // Characters past the 34th do not count: in a filter of 40, a tag that starts at the 31st is
  // compared by its first four characters only.
  const std::vector<std::string_view> tags = Tokens(filter.substr(0, kMaxFilterLength), ";");
  return filter.empty() || std::ranges::find(tags, record.tag.view()) != tags.end();
}

bool IsList(int list) { return list >= 0 && list < gfax::kListCount; }
bool IsWorkList(int list) { return IsList(list) && list != gfax::kFreeList; }

std::vector<GFaxQueueRecord> RecordsFrom(const gfax::QueueFile& queue, int list, ListEnd from) {
  std::vector<GFaxQueueRecord> records = queue.Records(static_cast<gfax::List>(list));
  if (from == ListEnd::kTail) std::ranges::reverse(records);
  return records;
}

gfax::QueueResult FirstMatch(std::span<const GFaxQueueRecord> records, std::string_view filter,
                             GFaxQueueRecord& found) {
  // `found` keeps its old value unless a record matches. An empty span gives kNothingRead, so a
  // walk that has passed the last record differs from one where records were left but none
  // matched.
  for (const GFaxQueueRecord& record : records) {
    if (!Matches(record, filter)) continue;
    found = record;
    return gfax::kQueueOk;
  }
  return records.empty() ? gfax::kNothingRead : gfax::kNoMatch;
}

}  // namespace

gfax::QueueResult GFaxQueueRead(std::string_view path, GFaxQueueRecord& record, int list,
                                ListEnd from, std::string_view filter) {
  if (!IsList(list)) return gfax::kBadList;
  const gfax::QueueFile queue(path);
  if (queue.result()) return queue.result();
  return FirstMatch(RecordsFrom(queue, list, from), filter, record);
}

gfax::QueueResult GFaxQueueReadNext(std::string_view path, GFaxQueueRecord& record, Walk direction,
                                    std::string_view filter) {
  if (direction < Walk::kAgain || direction > Walk::kTowardsHead) return gfax::kBadDirection;
  const gfax::QueueFile queue(path);
  if (queue.result()) return queue.result();
  // The lines below rely on this check: they take record.list as it stands and use `given` without
  // a test for the end.
  if (!queue.Holds(record)) return gfax::kRecordMoved;
  // In a list with the positions 5, 9, 2, going from 9 towards the head reverses the copy to 2, 9,
  // 5, so the search starts at 5.
  const ListEnd from = direction == Walk::kTowardsHead ? ListEnd::kTail : ListEnd::kHead;
  const std::vector<GFaxQueueRecord> records = RecordsFrom(queue, record.list, from);
  const auto given = std::ranges::find_if(
      records, [&](const GFaxQueueRecord& other) { return other.position == record.position; });
  if (direction == Walk::kAgain) return FirstMatch({given, 1}, filter, record);
  return FirstMatch({given + 1, records.end()}, filter, record);
}

gfax::QueueResult GFaxQueueCount(std::string_view path, int list, int& count,
                                 std::string_view filter) {
  if (!IsWorkList(list)) return gfax::kBadList;
  const gfax::QueueFile queue(path);
  if (queue.result()) return queue.result();
  // An empty list counts as 0 with kQueueOk, where GFaxQueueRead gives kNothingRead.
  count = std::ranges::count_if(RecordsFrom(queue, list, ListEnd::kHead),
                                [&](const auto& record) { return Matches(record, filter); });
  return gfax::kQueueOk;
}

gfax::QueueResult GFaxQueueSubmit(std::string_view path, int channel,
                                  const GFaxQueueRecord& request) {
  GFaxQueueRecord record{};
  record.modem_id = Format("GFAX%d.", channel);
  record.type = request.type;
  record.priority = request.priority;
  record.start_time = request.start_time;
  record.copies = request.copies;
  record.document = request.document;
  record.document_is_list = request.document_is_list;
  record.cover = request.cover;
  for (int tries = 1;; ++tries) {
    const gfax::QueueResult result =
        gfax::QueueFile(path).InsertInOrder(gfax::kPendingList, record);
    // Only a busy file is tried again. The tenth try returns without a pause, so the pauses add up
    // to 9 x 1000 ms. The QueueFile is a temporary that is gone before the pause, so the file is
    // not held meanwhile.
    if (result != gfax::kQueueBusy || tries == kSubmitTries) return result;
    GFaxDelay(kSubmitPauseMs);
  }
}

gfax::QueueResult GFaxSubmitOrQueue(std::string_view path, int channel,
                                    const GFaxQueueRecord& record) {
  GFaxRequest request = GFaxMakeRequest(channel, gfax::kSubmitRecord, 0, 1, BytesOf(record));
  return GFaxPipeRequest(request) == 0 ? gfax::kQueueOk : GFaxQueueSubmit(path, channel, record);
}

gfax::QueueResult GFaxQueueRewrite(std::string_view path, const GFaxQueueRecord& record) {
  return gfax::QueueFile(path).Rewrite(record);
}

gfax::QueueResult GFaxQueueRemove(std::string_view path, const GFaxQueueRecord& record) {
  return gfax::QueueFile(path).Remove(record);
}

gfax::QueueResult GFaxQueuePurge(std::string_view path, int list, std::string_view filter) {
  if (!IsWorkList(list)) return gfax::kBadList;
  gfax::QueueFile queue(path);
  // The loop runs over a copy taken before the first removal, so taking records out does not
  // disturb it. A Remove that fails does not stop it; the caller gets the result of Tidy.
  for (const GFaxQueueRecord& record : RecordsFrom(queue, list, ListEnd::kHead)) {
    if (Matches(record, filter)) queue.Remove(record);
  }
  return queue.Tidy();
}

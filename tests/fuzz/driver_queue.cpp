// The driver's queue file is read and changed. Whatever it held, a change that succeeds must show
// when it is opened again.

#include "platform/gfax/queue_file.h"
#include "platform/gfax/send_list.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/support/test_pc.h"

namespace fuzz {
namespace {

using namespace gfax;

constexpr char kPath[] = "C:\\TALVEX\\GFAX.$QU";
// kSteps is no step but their number, which TakeStep uses to bring any byte into range.
enum Step : uint8_t { kAppend, kInsert, kRewrite, kMove, kRemove, kTidy, kSteps };

TestPc* machine;

void TakeStep(QueueFile& queue, Script& script) {
  const int step = script.Byte() % kSteps;
  const auto list = static_cast<List>(script.Byte() % kListCount);
  const std::vector<QueueRecord> records = queue.Records(list);
  // On an empty list the step gets a new record, so Rewrite, MoveToTail and Remove also meet one
  // that the queue does not hold.
  const QueueRecord record =
      records.empty() ? NewRecord() : records[script.Byte() % records.size()];
  std::vector<SendItem> items;
  // The results are not used; the two calls only have to cope with whatever the record holds.
  ListSendItems(record, items);
  DialledNumber(record);

  if (step == kAppend) queue.Append(list, record);
  if (step == kInsert) queue.InsertInOrder(list, record);
  if (step == kRewrite) queue.Rewrite(record);
  if (step == kMove) queue.MoveToTail(record, static_cast<List>(script.Byte() % kListCount));
  if (step == kRemove) queue.Remove(record);
  if (step == kTidy) queue.Tidy();
}

std::vector<size_t> ListLengths(const QueueFile& queue) {
  std::vector<size_t> lengths;
  for (int list = 0; list < kListCount; ++list) {
    lengths.push_back(queue.Records(static_cast<List>(list)).size());
  }
  return lengths;
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  std::vector<std::string> seeds;
  // The file is kept from turn to turn, so the seeds grow: the second already has two records in
  // list 1.
  for (const int list : {1, 1, 2, 3}) {
    QueueFile(kPath).Append(static_cast<List>(list), NewRecord());
    std::string steps;
    for (int step = 0; step < kSteps; ++step) steps += Byte(step) + Byte(list) + Byte(0);
    seeds.push_back(Field(machine->Read(kPath)) + steps);
  }
  return seeds;
}

void Run(std::string_view input) {
  Script script(input);
  machine->Write(kPath, script.Field());
  // Declared outside the block, since the queue has to be closed before the file is opened again
  // for the comparison.
  std::vector<size_t> lengths;
  {
    QueueFile queue(kPath);
    for (int step = 0; step < 20 && !script.done(); ++step) TakeStep(queue, script);
    // After a failure the file need not match the lists, so there is nothing to compare.
    if (queue.result() != kQueueOk) return;
    lengths = ListLengths(queue);
  }
  // Only the number of records in each list is compared, not what they hold.
  Require(ListLengths(QueueFile(kPath)) == lengths, "the file holds what the lists held");
}

}  // namespace fuzz

// TALVEX.TRF, as a heap whose chunks are taken and given back, and as the records that a start
// recalls.

#include "server/core/events/event_store.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/file_mgr.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "tests/fuzz/busy_server.h"

namespace fuzz {
namespace {

TestServer* server;
EventId event;
std::string attachment;

void UseAsHeap(Script& script) {
  FileMgr heap(TransitFileName(), [](FileMgr::IoError) {});
  std::vector<int32_t> chunks = {heap.start()};
  for (int step = 0; step < 100 && !script.done(); ++step) {
    const uint8_t choice = script.Byte();
    if (choice % 2 == 0) {
      chunks.push_back(heap.Allocate(choice));
    } else {
      heap.Deallocate(chunks[choice / 2 % chunks.size()]);
    }
  }
}

}  // namespace

std::vector<std::string> SetUp() {
  server = new TestServer;
  server->Start();
  const std::vector<workstation::Attachment> two = {{.contents = "one"}, {.contents = "two"}};
  event = server->Login("ANN").Submit(NextWeek({"777", two}));
  attachment = AttachName(event, 1);

  std::string steps(30, 20);
  for (int chunk = 1; chunk < 30; chunk += 2) steps += Byte(2 * chunk + 1);
  std::vector<std::string> seeds;
  for (const int n : {1, 2}) {
    SubmitFtr(event, n, 1, "LETTER.TXT");
    seeds.push_back(Field(server->pc.Read(TransitFileName())) + steps);
  }
  CloseTransit();
  return seeds;
}

void Run(std::string_view input) {
  Script script(input);
  const std::string_view file = script.Field();
  server->pc.Write(TransitFileName(), file);
  UseAsHeap(script);

  server->pc.Write(TransitFileName(), file);
  server->pc.Write(attachment, "one");
  InitTransit();
  RecallTransitFiles([](EventId e) -> EventId { return EventExists(e) ? e : 0; });
  SubmitFtr(event, 1, 1, "LETTER.TXT");
  GiveUp(event, 2, false);
  CloseTransit();
  Require(server->pc.Has("TALVEX.CFG"), "no record leads to a file that is not an attachment");
}

}  // namespace fuzz

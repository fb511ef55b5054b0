// The server starts on damaged files: control files, QUEUE.DAT, TALVEX.TRF, the driver's queue file
// and whatever else an earlier life left when it was stopped dead with every kind of event under
// way. An input is a list of changes to them.

#include <algorithm>

#include "tests/fuzz/busy_server.h"
#include "tests/fuzz/support/snapshot.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

using workstation::Fax;

// Any other value of the sixteen sets a byte.
enum Change : uint8_t { kSetWord, kCut, kRemove };

struct StoredFile {
  fs::path path;
  std::string contents;
  std::vector<size_t> places;  // worth changing: most of a table is unused, and all zeros
};

TestServer* server;
Snapshot* snapshot;
std::vector<StoredFile> files;

void EarlierLife() {
  server->Start("prs=2");
  TestUser& ann = server->Login("ANN");
  const std::vector<workstation::Attachment> kinds = OneOfEachType();
  CallServer(*server, "first", "kind=fax\naddressee=ANN\n", TiffFile({SmallPage()}));
  server->RunFor(20s);
  ann.Forward(1, NextWeek({"777"}));
  server->RunUntilEnded(ann.Submit({"{ANN}", {kinds[0]}, TransferType::kFile}));

  WriteHostFile(server->Line("778") / "answer", "hang\n");
  const EventId e = ann.Submit({"778", {kinds[1], kinds[3]}, TransferType::kNormalFax});
  ann.Forward(e, NextWeek({"779"}));
  server->RunUntil([e] { return OnBoard(e); });
  CallServer(*server, "second", "kind=fax\n", TiffFile({SmallPage()}));
  server->RunFor(1s);
  ann.Submit({"777", {kinds[2]}, TransferType::kNormalFax});
}

bool HoldsEvents(const fs::path& path) {
  const std::string name = path.filename();
  return name.ends_with(".TCF") || name == "QUEUE.DAT" || name == "TALVEX.TRF" ||
         name == "GFAX.$QU";
}

std::vector<size_t> PlacesNearData(std::string_view contents) {
  constexpr size_t kNear = 12;
  std::vector<size_t> places;
  for (size_t at = 0; at < contents.size(); ++at) {
    const std::string_view around = contents.substr(at - std::min(at, kNear), 2 * kNear);
    if (at < kNear || around.find_first_not_of(around[0]) != around.npos) places.push_back(at);
  }
  return places;
}

void Damage(Script& script) {
  const StoredFile& file = files[script.Byte() % files.size()];
  const uint8_t change = script.Byte() % 16;
  const size_t place = file.places[script.Word() % file.places.size()];
  const uint16_t value = script.Word();
  if (change == kRemove) return static_cast<void>(fs::remove(file.path));

  std::string contents = ReadHostFile(file.path);
  if (change == kCut) {
    contents.resize(place);
  } else {
    const std::string bytes = change == kSetWord ? Word(value) : Byte(value);
    contents.replace(std::min(place, contents.size()), bytes.size(), bytes);
  }
  WriteHostFile(file.path, contents);
}

void NextLife() {
  server->Start();
  TestUser& boss = server->Login("BOSS", 0x7FFF);
  ReadEverything(boss);
  for (const EventId e : boss.List(kTaskQueue)) boss.Call(Cas::kReschedule, {e});
  server->RunFor(8s);
  for (const Queue queue : {kTaskQueue, kReceiveQueue, kLogQueue}) {
    boss.Call(Cas::kDeleteAll, {.dx = queue});
  }
  server->Stop();
}

}  // namespace

std::vector<std::string> SetUp() {
  server = NewServer();
  Require(InChildProcess(EarlierLife) == 0, "the earlier life went well");
  snapshot = new Snapshot(server->pc.root());
  for (const auto& entry : fs::recursive_directory_iterator(server->pc.root())) {
    const std::string contents = HoldsEvents(entry) ? ReadHostFile(entry) : "";
    if (!contents.empty()) files.push_back({entry, contents, PlacesNearData(contents)});
  }
  std::ranges::sort(files, {}, &StoredFile::path);

  std::vector<std::string> seeds;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const int place : {1, 8, 45}) {
      seeds.push_back(Byte(i) + Byte(kSetWord) + Word(place + 2 * i) +
                      Word(place % 2 ? 0xFFFF : 2));
    }
  }
  SeedsPerMutation = 8;
  return seeds;
}

void Run(std::string_view input) {
  snapshot->Restore();
  for (Script script(input); !script.done();) Damage(script);
  Isolated(NextLife, IsRefusalToStart);
}

}  // namespace fuzz

// The whole server starts on a task file and on settings from the input, and does a little of each
// kind of work under them. config_file.cpp tries the reading of the settings alone, and faster.

#include "platform/pc/file.h"
#include "tests/fuzz/busy_server.h"
#include "tests/fuzz/support/snapshot.h"

namespace fuzz {
namespace {

TestServer* server;
Snapshot* snapshot;

void Work(std::string_view settings) {
  // Settings may name directories that are not there, and a file that cannot be made is asserted.
  server->Start(std::string(settings) + "\nzzz=0");
  CallServer(*server, "call", "kind=fax\ncsid=99\naddressee=ANN\n", TiffFile({SmallPage()}));
  TestUser ann;
  if (ann.Login({"ANN"}) == LoginResult::kAccepted) {
    ann.Submit({"+1 (23) 456", {OneOfEachType()[2]}, TransferType::kNormalFax});
  }
  server->RunFor(6s);
  server->Stop();
}

}  // namespace

std::vector<std::string> SetUp() {
  server = NewServer();
  const auto write_every_key = [] {
    server->Start();
    server->Stop();
  };
  Require(InChildProcess(write_every_key) == 0, "the earlier life went well");
  snapshot = new Snapshot(server->pc.root());

  std::vector<std::string> seeds = {"aus=ANN; ;3\naus=BOB;word;16\n",
                                    "apb=Cat;Firm;1;23;456;1;23;457;0\n",
                                    "shu=1\nwip=1\n",
                                    "snd=Ann;{ANN};TALVEX.HLP\n",
                                    "del=TALVEX.SST\n",
                                    "prs=11\nprt=2\nprh=300\n",
                                    "trs=1\n",
                                    "iph=1\ncco=1\naco=23\npre=9,!0\npos=#\n",
                                    "rs1=ANN\nrs2=ANN!BOB\nrs3=ANN\nadm=ANN\n",
                                    "cld=1\ncle=1\nclr=15\nrte=31\n",
                                    "vdi=C:\\GFAX\nvdf=7\n"};
  // Every key, in groups, with values at the ends of the fields' ranges.
  const std::vector<std::string> lines = dos::ReadLines("TALVEX.CFG").value();
  const char* const values[] = {"0", "1", "2", "255", "-1", "32767", ""};
  for (size_t first = 0; first < lines.size(); first += 3) {
    std::string& seed = seeds.emplace_back();
    for (size_t i = first; i < std::min(first + 3, lines.size()); ++i) {
      seed += lines[i].substr(0, 4) + values[(i + first / 3) % std::size(values)] + "\n";
    }
  }
  SeedsPerMutation = 6;
  return seeds;
}

// Each of the two files passes over the other's lines.
void Run(std::string_view input) {
  snapshot->Restore();
  server->pc.Write("TALVEX.TSK", input);
  Isolated([&] { Work(input); }, IsRefusalToStart);
}

}  // namespace fuzz

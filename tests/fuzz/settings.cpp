// The whole server starts on a task file and on settings from the input, and does a little of each
// kind of work under them. config_file.cpp tries the reading of the settings alone, and faster.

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

  const std::string tasks =
      "aus=ANN; ;3\r\naus=BOB;word;16\r\napb=Cat;Firm;1;23;456;1;23;457;0\r\nshu=1\r\nwip=1\r\n"
      "del=TALVEX.HLP\r\nfit=\r\n";
  std::vector<std::string> seeds = {Field(tasks), Field("snd=Ann;{ANN};TALVEX.HLP\r\n")};
  for (const char* settings : {
           "prs=11\nprt=2\nprw=2400\nprh=300\nprc=30\nps1=%d\nps4=X\nps5=%d\nprf=OUT.PRN",
           "arc=C:\\TALVEX\\ARCHIVE\narp=2\nart=3\nafo=0\nrte=31\ncld=1\ncle=1\nclr=15",
           "iph=1\ncco=1\naco=23\npre=9,!0\npos=#\nove=!\npbs=+ ()\nret=1,2\nrtr=2,3\nbfs=1",
           "rs1=ANN\nrs2=ANN!BOB\nrs3=ANN\nadm=ANN\nadn=255\nusn=255\nfpf=0\nnsf=0\ncsi=Us",
           "brb=3,1,2\nbrd=203,204,205\nbrn=GFAX1.01,GFAX1.02,GFAX1.03\nans=1\npol=2\nbsc=0",
           "cac=2\nmem=1\nvrm=0\nbuf=5\nfil=40\nvdi=C:\\GFAX\nvdf=7\nohc=1\nvga=2\nbnw=2\ndeb=2",
           "dbc=1\nnos=1\npxs=a\npxm=1\nlti=0\ncau=0\nbdd=1\nvis=2\nsvn=OTHER\ntrs=1\ndog=1\ndod=1",
       }) {
    seeds.push_back(Field("") + settings);
  }
  return seeds;
}

void Run(std::string_view input) {
  snapshot->Restore();
  Script script(input);
  server->pc.Write("TALVEX.TSK", script.Field());
  Isolated([&] { Work(script.Field()); }, IsRefusalToStart);
}

}  // namespace fuzz

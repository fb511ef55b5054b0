// Each of the three servers over its real network, through the client library and through the
// workstation program.
#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/fax_images.h"
#include "tests/support/server_process.h"
#include "tests/support/telephone_line.h"
#include "tests/support/test_pc.h"
#include "workstation/client.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using workstation::Client;
using workstation::Fax;

// Runs the same tests against three pairs of server program and network, so that all of them must
// behave alike. The fixture installs the settings, and each test then starts the server and works
// it through a Client in the test process, through the workstation program in a shell, or both.
// The two routes meet in the same server and directory, so what one does can be checked by the
// other.
struct Flavour {
  const char* program;
  const char* network;
};

// StartServer comes before LogIn, which needs a server that answers. Both use fatal assertions,
// which return only from the helper itself, so tests wrap the calls in ASSERT_NO_FATAL_FAILURE.
class OverTheNetwork : public testing::TestWithParam<Flavour> {
 protected:
  // Boards take turns by the second, so a message goes soonest with one.
  OverTheNetwork() { pc.InstallServer("zzz=1\nbrd=203\nbrb=3\nbrn=GFAX1.01"); }

  void StartServer() {
    server.emplace(pc, GetParam().program);
    ASSERT_TRUE(server->WaitUntilReady()) << server->Output();
  }

  void LogIn() {
    auto connected = Connect(*workstation::ParseNetwork(GetParam().network), "");
    ASSERT_TRUE(connected.link) << connected.error;
    link = std::move(connected.link);
    ann.emplace(*link);
    ASSERT_EQ(ann->Login({.name = "ANN"}), LoginResult::kAccepted);
  }

  // Every event in queue order, each with its control file.
  std::vector<std::pair<EventId, std::string>> Contents(Queue queue) {
    std::vector<std::pair<EventId, std::string>> events;
    // File 0 is the control file; attachments count from 1.
    for (const EventId e : ann->List(queue)) events.emplace_back(e, ann->ReadFile(e, 0).value());
    return events;
  }

  CommandResult Workstation(const std::string& arguments) {
    // Running in the server's directory makes relative names such as report.dat and in land under
    // pc.root(), where the tests look for them. Error output is folded in, so a test sees messages
    // from either stream.
    return RunCommand("cd " + pc.root().string() + " && env -u TALVEX_PC " +
                      (BuildDir() / "bin/workstation").string() + " --network " +
                      GetParam().network + " " + arguments + " 2>&1");
  }

  // Members are destroyed in reverse order, so the client, the link and the server are gone before
  // the directory they use.
  TestPc pc;
  std::optional<ServerProcess> server;
  std::unique_ptr<workstation::Link> link;
  std::optional<Client> ann;
};

// The date keeps the fax from falling due during a test, and the hour sets its place in the queue.
Fax FaxIn2099(const std::string& contents, uint8_t hour) {
  return {.destination = "5551234",
          .attachments = {{.contents = contents}},
          .date = PackDate({2099, 1, 1}),
          .time = PackTime({hour, 0, 0})};
}

TEST_P(OverTheNetwork, ASessionWorksTheQueueAndARestartKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  std::string long_text;  // several upload windows
  // Each number goes on a line of its own: 88890 digits and 40000 line-end bytes make 128890
  // bytes. A lost, repeated or swapped window would show in the comparison.
  for (int n = 0; n < 20000; ++n) long_text += std::to_string(n) + "\r\n";

  const EventId kept = ann->Submit(FaxIn2099(long_text, 9));
  const EventId moved = ann->Submit(FaxIn2099("moved", 10));
  const EventId cancelled = ann->Submit(FaxIn2099("cancelled", 11));
  const EventId deleted = ann->Submit(FaxIn2099("deleted", 12));
  ASSERT_THAT(ann->List(kTaskQueue), ElementsAre(kept, moved, cancelled, deleted));
  EXPECT_EQ(ann->ReadFile(kept, 1), long_text);
  EXPECT_EQ(ann->Reschedule(moved, {2099, 1, 1}, {8, 0, 0}), kDone);
  EXPECT_EQ(ann->Cancel(cancelled), kDone);
  EXPECT_EQ(ann->Delete(deleted, kTaskQueue), kDone);
  // Moved from 10:00 to 8:00, the event now goes ahead of the one kept at 9:00, although it was
  // submitted later.
  EXPECT_THAT(ann->List(kTaskQueue), ElementsAre(moved, kept));
  EXPECT_THAT(ann->List(kLogQueue, kFindFailed), ElementsAre(cancelled));

  // Taken before the stop and compared after the restart, these cover event numbers, queue order
  // and the control files.
  const auto tasks = Contents(kTaskQueue);
  const auto log = Contents(kLogQueue);
  EXPECT_TRUE(ann->Logout());
  EXPECT_EQ(server->Stop(), 0);

  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  EXPECT_EQ(Contents(kTaskQueue), tasks);
  EXPECT_EQ(Contents(kLogQueue), log);
  EXPECT_EQ(ann->ReadFile(kept, 1), long_text);
  // The restart must not bring back an event that was deleted.
  EXPECT_FALSE(ann->Info(deleted));
}

// The slot in a packet is only a number: the network says who really sent it.
TEST_P(OverTheNetwork, NoStationSpeaksForAnothersSession) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  auto connected = Connect(*workstation::ParseNetwork(GetParam().network), "");
  ASSERT_TRUE(connected.link) << connected.error;
  Client mallory(*connected.link);
  ASSERT_EQ(mallory.Login({.name = "MALLORY"}), LoginResult::kAccepted);
  const EventId e = ann->Submit(FaxIn2099("Ann's", 9));
  ASSERT_TRUE(workstation::IsEvent(e));

  for (const auto packet_class : {PacketClass::kCasCall, PacketClass::kLogout,
                                  PacketClass::kNewEvent, PacketClass::kDosCall}) {
    RequestPacket forged{};
    forged.packet_class = packet_class;
    // The packet leaves by Mallory's link but names Ann's slot.
    forged.session = ann->slot();
    forged.ax = MakeWord(0, static_cast<uint8_t>(Cas::kCancel));
    // Were the CAS call served, it would cancel Ann's event and take it out of the task queue,
    // which the list after the loop would show.
    forged.bx = e;
    ASSERT_TRUE(connected.link->Send(BytesOf(forged).first(kThroughDx)));
    const auto reply = connected.link->Receive(std::chrono::seconds(5));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Load<RequestPacket>(*reply).ax, kNotServed) << static_cast<int>(packet_class);
  }
  EXPECT_THAT(ann->List(kTaskQueue), ElementsAre(e));
  // Ann's session still answers under its own slot, so the forged logout did not end it either.
  EXPECT_EQ(ann->Call(Cas::kWhoAmI).dx, ann->slot());
  EXPECT_TRUE(mallory.Logout());
  EXPECT_TRUE(ann->Logout());
}

TEST_P(OverTheNetwork, TheProgramSendsListsAndFetches) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // Nine bytes, counted by hand because of the zero in the middle: six letters and three bytes
  // that a text transfer could spoil.
  const std::string contents("binary\0\x1a\xff", 9);
  WriteHostFile(pc.root() / "report.dat", contents);
  ASSERT_EQ(Workstation("--user BOB list").exit_code, 0);  // which registers him

  const CommandResult sent = Workstation("--user ANN send --transfer {BOB} report.dat");
  EXPECT_EQ(sent.exit_code, 0);
  // The directory is new, so Ann's event is number 1 and Bob's reception gets 2, the number used
  // below.
  EXPECT_EQ(sent.output, "event 1: accepted\nevent 1: sent\n");
  EXPECT_THAT(Workstation("--user BOB list receive").output,
              testing::ContainsRegex("\n +2 .* received\n"));
  // Having sent the file gives Ann no right to the reception, which is Bob's.
  EXPECT_EQ(Workstation("--user ANN fetch 2 in").exit_code, 1);
  // The name is made of the event and the attachment: event 2, file 1.
  EXPECT_EQ(Workstation("--user BOB fetch 2 in").output, "in/2-1.bin\n");
  EXPECT_EQ(ReadHostFile(pc.root() / "in/2-1.bin"), contents);

  const CommandResult bounced = Workstation("--user ANN send --transfer {NOBODY} report.dat");
  EXPECT_EQ(bounced.exit_code, 1);
  EXPECT_THAT(bounced.output, HasSubstr("no such user"));
  // A command line that lacks its arguments gives 2, apart from the 1 of a request that failed.
  EXPECT_EQ(Workstation("send").exit_code, 2);
}

TEST_P(OverTheNetwork, TheProgramFetchesAFaxThatCouldNotBeJoinedPageByPage) {
  // The second page is not a TIFF at all, so the two cannot be made into one document.
  const std::vector<std::string> pages = {TiffFile({TestPage(1)}), "in some other coding"};
  // Placed before the server starts, the call is already waiting on the line when it comes up.
  PlaceCall(pc.root() / "LINE/101", "call", "kind=fax\n", pages);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ann->List(kReceiveQueue).empty()) {
    // Ends the test after thirty seconds instead of polling forever for a fax that never arrives.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(Workstation("fetch 1 in").output, "in/1-1-001.tif\nin/1-1-002.tif\n");
  // The page that could not be read must still come through byte for byte.
  EXPECT_EQ(ReadHostFile(pc.root() / "in/1-1-002.tif"), pages[1]);
}

// The network becomes the end of the test name, as in
// Each/OverTheNetwork.TheProgramSendsListsAndFetches/ipx, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Each, OverTheNetwork,
                         testing::Values(Flavour{"ZOR_IPX", "ipx"}, Flavour{"ZOR_BAN", "vines"},
                                         Flavour{"ZOR_NB", "netbios"}),
                         [](const auto& test) { return test.param.network; });

}  // namespace

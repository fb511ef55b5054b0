#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/transit.h"
#include "tests/server/boards/board_test.h"

namespace {

namespace fs = std::filesystem;

using Restart = BoardTest;
using Life = std::function<void(BoardServer&)>;

constexpr char kSettings[] = "pre=9\nret=1";

bool ChangesEventFiles(pc::FileOp op, std::string_view path) {
  const auto has = [&](std::string_view piece) { return path.find(piece) != path.npos; };
  return ChangesDisk(op) && op != pc::FileOp::kCommit &&
         (has("\\GRP") || has("\\BOARD") || has("\\DELETED") || has("QUEUE.DAT"));
}

// After `prepare`, keeps a copy of the PC as a stop would leave it before each change that `work`
// makes to the events' files. Starts the server on each copy, lets the queues drain, and has
// `check` look at the result.
void StopAtEveryStep(const Life& prepare, const Life& work, const Life& check) {
  const TestPc copies;
  BoardServer server;
  const auto copy = [&](int step) { return copies.root() / std::to_string(step); };
  const auto first_life = [&] {
    server.Start(kSettings);
    prepare(server);
    pc::FileHook = [&, step = 0](pc::FileOp op, std::string_view path) mutable {
      if (ChangesEventFiles(op, path)) {
        fs::copy(server.pc.root(), copy(step++), fs::copy_options::recursive);
      }
      return pc::Fault::kNone;
    };
    work(server);
  };
  const auto second_life = [&] {
    server.Start();
    server.RunFor(5s);
    EXPECT_TRUE(server.RunUntil([] { return CtrlFiles.members[kTaskQueue] == 0; }));
    check(server);
    for (int board : {1, 2}) {
      EXPECT_THAT(FilesIn(BoardDir(board)), testing::Each(testing::StartsWith("DOCLIST")));
    }
    EXPECT_THAT(server.LogText(), Not(HasSubstr("AGAIN")));
  };

  ASSERT_EQ(InChildProcess(first_life), 0);
  int step = 0;
  for (; fs::exists(copy(step)); ++step) {
    fs::remove_all(server.pc.root());
    fs::rename(copy(step), server.pc.root());
    ASSERT_EQ(InChildProcess(second_life), 0) << "step " << step << server.LogText();
  }
  EXPECT_GT(step, 5);
}

void ExpectSentWhole(BoardServer& server, EventId e, const std::string& number, int pages) {
  ASSERT_TRUE(InLogQueue(e));
  EXPECT_EQ(ReadHeader(e)->status, 0);
  EXPECT_EQ(ReadHeader(e)->destination.view(), number);
  EXPECT_THAT(server.Calls("9" + number), Not(IsEmpty()));
  for (const auto& call : server.Calls("9" + number)) EXPECT_EQ(CallPages(call), Document(pages));
}

TEST(StoppedDead, ASendAndItsRetryEndSentWhole) {
  StopAtEveryStep(
      [](BoardServer& server) {
        server.Answer("91", "busy\n");
        server.Login("ANN").Submit(FaxTo("1"));
      },
      [](BoardServer& server) { server.RunUntilEnded(1); },
      [](BoardServer& server) {
        ExpectSentWhole(server, 1, "1", 2);
        EXPECT_EQ(ReadFtr(1, *ReadHeader(1), 1)->path.view(), "C:\\MINE\\OFFER.DCX");
        EXPECT_THAT(FilesIn(MailboxDir(EvOwner[1])), ElementsAre("QRX0001H.TCF"));
      });
}

TEST(StoppedDead, AChainOfTwoOwnersOnTwoBoardsEndsSentWhole) {
  StopAtEveryStep(
      [](BoardServer& server) {
        TestUser &ann = server.Login("ANN"), &bea = server.Login("BEA", kRightSeeAll);
        ann.Submit(FaxTo("1", 6));
        bea.Forward(1, {"2"});
        ann.Forward(1, {"3"});
        server.RunUntil([] { return OnBoard(1); });
      },
      [](BoardServer& server) {
        EXPECT_TRUE(server.RunUntil([] { return OnBoard(1) && OnBoard(2); }));
        server.RunUntil([] { return CtrlFiles.members[kTaskQueue] == 0; });
      },
      [](BoardServer& server) {
        for (EventId e : {1, 2, 3}) ExpectSentWhole(server, e, std::to_string(e), 6);
      });
}

TEST(StoppedDead, ACallBecomesOneEvent) {
  StopAtEveryStep([](BoardServer& server) { server.Login("ANN"); },
                  [](BoardServer& server) {
                    server.CallIn("101", "call", "addressee=ANN\n");
                    server.RunUntilReceived(1);
                  },
                  [](BoardServer& server) {
                    TestUser& ann = server.Login("ANN");
                    ASSERT_THAT(ann.List(kReceiveQueue), ElementsAre(1));
                    EXPECT_EQ(DcxPages(*ann.ReadFile(1, 1)), Document());
                    EXPECT_NE(ReadHeader(1)->audit_number, 0);
                    EXPECT_EQ(HighestEvent, 1);
                    EXPECT_THAT(FilesIn(MailboxDir(kPublicMailbox)), IsEmpty());
                  });
}

TEST(StoppedDead, AMessageIsDeliveredOnceAndOutlivesItsSender) {
  StopAtEveryStep(
      [](BoardServer& server) {
        server.Login("BEA");
        server.Login("ANN").Submit(FaxTo("{BEA}"));
        server.RunUntil([] { return !EngineNeedsFiles(1); });
      },
      [](BoardServer& server) {
        server.RunUntilEnded(1);
        WipeEvent(1);
      },
      [](BoardServer& server) {
        TestUser& bea = server.Login("BEA");
        ASSERT_THAT(bea.List(kReceiveQueue), ElementsAre(2));
        EXPECT_EQ(DcxPages(bea.ReadFile(2, 1).value_or("")), Document());
        EXPECT_TRUE(dos::IsFile(PageName(2, 1, 1)) && dos::IsFile(PageName(2, 1, 2)));
        EXPECT_TRUE(!EventExists(1) || ReadHeader(1)->status == 0);
      });
}

TEST_F(Restart, BringsAnEventOnABoardBackAsTheTaskItWas) {
  Fax fax = FaxTo("555-1");
  fax.date = PackDate({2003, 6, 1});
  fax.time = PackTime({8, 30, 0});
  ASSERT_EQ(InChildProcess([&] {
              Start("pre=9");
              Answer("95551", "hang\n");
              Login("ANN", kRightRushJobs).Submit(fax);
              ASSERT_TRUE(RunUntil([] { return OnBoard(1); }));
              // Not even a header that reads "completed" makes it sent.
              WriteControlBytes(1, offsetof(ControlFile, status), std::array<uint8_t, 6>{});
              Stop();
            }),
            0);
  Start("brb=2,2");
  EXPECT_THAT(Login("ANN").List(kTaskQueue), ElementsAre(1));
  EXPECT_EQ(CtrlFiles.members, (std::array<uint16_t, 3>{1, 0, 0}));
  EXPECT_EQ(QueueKey(1), QueueKey(fax.date, fax.time));
  EXPECT_EQ(ReadHeader(1)->destination.view(), "555-1");
  EXPECT_EQ(pc.Read(AttachNameOf(EvOwner[1], 1, 1)), fax.attachments[0].contents);
}

TEST_F(Restart, IsNotDisturbedByDamagedFiles) {
  Fax later = FaxTo("1");
  later.date = PackDate(kStartDate);
  later.time = PackTime({10, 1, 0});
  ASSERT_EQ(InChildProcess([&] {
              Start();
              TestUser& ann = Login("ANN");
              for (int i = 0; i < 4; ++i) ann.Submit(later);
              later.destination = "2";
              ann.Forward(2, later);
              RunFor(5s);
              ann.NewEvent();
              ann.Upload("never committed");
            }),
            0);
  const std::string box = "GRP00\\USR00001\\";
  const std::string sound = pc.Read(box + "QRX0001H.TCF");
  pc.Write(box + "QRX0002H.TCF", "short");
  pc.Write(box + "QRX0003H.TCF", sound.substr(0, 400));
  for (const char* name : {"QRX0000H.TCF", "QRX0800H.TCF", "QRXZZZZH.TCF"})
    pc.Write(box + name, sound);
  pc.Write("GRP62\\USR08002\\QRX0001H.TCF", sound);
  pc.Write(box + "QRX0004H.TCE", "torn");
  std::string queue = pc.Read("QUEUE.DAT");
  queue.replace(2 * 1, 2, "\xFF\x7F");              // no such event
  queue.replace(2 * 4, 2, std::string("\1\0", 2));  // but event 4 has files of its own
  pc.Write("QUEUE.DAT", queue);

  Start();
  EXPECT_FALSE(EventExists(2));
  EXPECT_EQ(RunUntilEnded(3), kStatusNotSubmitted);
  EXPECT_FALSE(pc.Has(box + "QRX0006H.001"));
  EXPECT_EQ(EvChain[4], kNotChained);
  for (EventId e : {1, 4, 5}) EXPECT_EQ(RunUntilEnded(e), 0);
  EXPECT_THAT(Calls("1"), SizeIs(2));
  EXPECT_EQ(CallPages(Calls("2").at(0)), Document());
}

TEST_F(Restart, KeepsACallThatBrokeOffInTheReceiveQueue) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              CallIn("102", "call");
              ASSERT_TRUE(RunUntilReceived(1));
              WriteControlBytes(1, offsetof(ControlFile, status), BytesOf(sle16(-0x40D)));
            }),
            0);
  Start();
  ASSERT_TRUE(RunUntilReceived(1));
  EXPECT_EQ(EventBoard(1), 2);
  EXPECT_EQ(ReceivedFaxCount, 1);
}

}  // namespace

// A server that is stopped dead, or meets a failed write or a full disk, at each change that it
// makes to its events' files while one fax goes out or comes in; and what it has made of that once
// it has started again and its queues have drained. Every committed fax ends sent whole or failed
// with a status that says so, and every call taken from the line reaches its mailbox whole.
//
// The faults are met at every step; with TALVEX_EVERY_STEP unset, the stops at every step and the
// faults at every third (scripts/stops sets it).
#include <cstdlib>

#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/faxdoc/archive.h"
#include "tests/server/boards/board_test.h"

namespace {

namespace fs = std::filesystem;

using Life = std::function<void(BoardServer&)>;

enum class Mishap { kStop, kIoError, kDiskFull };

struct Story {
  std::string settings;
  Life prepare, work;
  // Told whether the mishap may have made the fax fail.
  std::function<void(BoardServer&, bool may_fail)> check;
};

constexpr char kSettings[] = "pre=9\nret=1";
// What a test's child process ends with when its mishap came after the last change.
constexpr int kPastTheLastStep = 99;

bool ChangesEventFiles(pc::FileOp op, std::string_view path) {
  const auto has = [&](std::string_view piece) { return path.find(piece) != path.npos; };
  return ChangesDisk(op) && op != pc::FileOp::kCommit &&
         (has("\\GRP") || has("\\BOARD") || has("\\DELETED") || has("QUEUE.DAT") || has("\\ARC\\"));
}

int Stride(Mishap mishap) {
  if (std::getenv("TALVEX_EVERY_STEP")) return 1;
  return mishap == Mishap::kStop ? 1 : 3;
}

// Each life is a child process whose clock begins where the test's stands. A server that starts
// again does so no earlier than its last life stopped, or the times of its tasks would lie ahead.
void SaveClock(const fs::path& file) {
  WriteHostFile(file, std::to_string(pc::LocalTime().count()));
}

// A life that ended the process before it could save its clock leaves none.
void RestoreClock(const fs::path& file) {
  if (!fs::exists(file)) return;
  const pc::Duration stopped{std::stoll(ReadHostFile(file))};
  if (stopped > pc::LocalTime()) pc::AdvanceClock(stopped - pc::LocalTime());
}

// For the long form's figures.
void ReportSteps(int steps, int lives) {
  if (std::getenv("TALVEX_EVERY_STEP")) std::printf("steps met: %d, lives: %d\n", steps, lives);
}

// The start after the mishap: the queues drain, and no board directory keeps anything.
void SecondLife(BoardServer& server, const Story& story, bool may_fail, const fs::path& clock) {
  RestoreClock(clock);
  server.Start(story.settings);
  server.RunFor(5s);
  EXPECT_TRUE(server.RunUntil([] { return CtrlFiles.members[kTaskQueue] == 0; }));
  story.check(server, may_fail);
  for (int board : {1, 2}) {
    EXPECT_THAT(FilesIn(BoardDir(board)), testing::Each(testing::StartsWith("DOCLIST")));
  }
  EXPECT_THAT(server.LogText(), Not(HasSubstr("AGAIN")));
}

// After `prepare`, keeps a copy of the PC as a stop would leave it before each change that `work`
// makes to the events' files, and starts the server again on each copy.
void StopAtEveryStep(const Story& story) {
  const TestPc copies;
  BoardServer server;
  const auto copy = [&](int step) { return copies.root() / std::to_string(step); };
  const auto first_life = [&] {
    server.Start(story.settings);
    story.prepare(server);
    pc::FileHook = [&, step = 0](pc::FileOp op, std::string_view path) mutable {
      if (ChangesEventFiles(op, path)) {
        SaveClock(copies.root() / Format("%d.clock", step));
        fs::copy(server.pc.root(), copy(step++), fs::copy_options::recursive);
      }
      return pc::Fault::kNone;
    };
    story.work(server);
  };

  ASSERT_EQ(InChildProcess(first_life), 0);
  int step = 0;
  for (; fs::exists(copy(step)); ++step) {
    fs::remove_all(server.pc.root());
    fs::rename(copy(step), server.pc.root());
    ASSERT_EQ(InChildProcess([&] {
                SecondLife(server, story, false, copies.root() / Format("%d.clock", step));
              }),
              0)
        << "step " << step << server.LogText();
  }
  EXPECT_GT(step, 5);
  ReportSteps(step, step + 1);
}

// Makes the step-th change that `work` makes to the events' files fail, with all its retries, and
// lets the server go on; then stops it dead and starts it again.
void FailEachStep(const Story& story, pc::Fault fault, int stride) {
  const TestPc pristine;
  BoardServer server;
  fs::copy(server.pc.root(), pristine.root() / "pc", fs::copy_options::recursive);
  const auto first_life = [&](int failing) {
    server.Start(story.settings);
    story.prepare(server);
    bool reached = false;
    pc::FileHook = [&, step = 0, failed = std::string()](pc::FileOp op,
                                                         std::string_view path) mutable {
      if (!ChangesEventFiles(op, path)) return pc::Fault::kNone;
      const std::string here = std::to_string(static_cast<int>(op)) + std::string(path);
      if (reached && here == failed) return fault;  // a retry of the failed operation
      failed.clear();
      if (step++ != failing) return pc::Fault::kNone;
      reached = true;
      failed = here;
      if (std::getenv("TALVEX_SHOW_STEP")) std::fprintf(stderr, "failing %s\n", here.c_str());
      return fault;
    };
    story.work(server);
    pc::FileHook = nullptr;
    server.RunFor(1min);
    SaveClock(pristine.root() / "clock");
    std::fflush(nullptr);
    if (!reached) std::_Exit(kPastTheLastStep);
  };

  int step = 0, lives = 0;
  for (;; step += stride) {
    fs::remove_all(server.pc.root());
    fs::copy(pristine.root() / "pc", server.pc.root(), fs::copy_options::recursive);
    fs::remove(pristine.root() / "clock");
    // What the first life expected is no concern: the fault may well have upset it.
    const int ended = InChildProcess([&] { first_life(step); });
    if (std::getenv("TALVEX_SHOW_STEP")) {
      std::fprintf(stderr, "first life %d:\n%s\n", ended, server.LogText().c_str());
    }
    if (ended == kPastTheLastStep) break;
    ASSERT_EQ(InChildProcess([&] { SecondLife(server, story, true, pristine.root() / "clock"); }),
              0)
        << "step " << step << server.LogText();
    lives += 2;
  }
  EXPECT_GT(step, 5);
  ReportSteps(lives / 2, lives + 1);
}

void Meet(Mishap mishap, const Story& story) {
  switch (mishap) {
    case Mishap::kStop:
      return StopAtEveryStep(story);
    case Mishap::kIoError:
      return FailEachStep(story, pc::Fault::kIoError, Stride(mishap));
    case Mishap::kDiskFull:
      return FailEachStep(story, pc::Fault::kDiskFull, Stride(mishap));
  }
}

// Sent with all its pages on the line, or (when that may be) failed and saying so.
void ExpectSentWhole(BoardServer& server, EventId e, const std::string& number, int pages,
                     bool may_fail) {
  ASSERT_TRUE(InLogQueue(e)) << "event " << e;
  const int16_t status = ReadHeader(e)->status;
  if (may_fail && status != kStatusCompleted) {
    EXPECT_LT(status, 0) << "event " << e;
    return;
  }
  EXPECT_EQ(status, kStatusCompleted) << "event " << e;
  EXPECT_EQ(ReadHeader(e)->destination.view(), number);
  EXPECT_THAT(server.Calls("9" + number), Not(IsEmpty()));
  for (const auto& call : server.Calls("9" + number)) EXPECT_EQ(CallPages(call), Document(pages));
}

const Story kSendWithRetry = {
    .settings = kSettings,
    .prepare =
        [](BoardServer& server) {
          server.Answer("91", "busy\n");
          server.Login("ANN").Submit(FaxTo("1"));
        },
    .work = [](BoardServer& server) { server.RunUntil([] { return InLogQueue(1); }); },
    .check =
        [](BoardServer& server, bool may_fail) {
          ExpectSentWhole(server, 1, "1", 2, may_fail);
          EXPECT_EQ(ReadFtr(1, *ReadHeader(1), 1)->path.view(), "C:\\MINE\\OFFER.DCX");
          // A file whose release failed may stay behind.
          if (!may_fail) {
            EXPECT_THAT(FilesIn(MailboxDir(EvOwner[1])), ElementsAre("QRX0001H.TCF"));
          }
        },
};

const Story kChainOnTwoBoards = {
    .settings = kSettings,
    .prepare =
        [](BoardServer& server) {
          TestUser &ann = server.Login("ANN"), &bea = server.Login("BEA", kRightSeeAll);
          ann.Submit(FaxTo("1", 6));
          bea.Forward(1, {"2"});
          ann.Forward(1, {"3"});
          server.RunUntil([] { return OnBoard(1); });
        },
    .work =
        [](BoardServer& server) {
          server.RunUntil([] { return OnBoard(1) && OnBoard(2); });
          server.RunUntil([] { return CtrlFiles.members[kTaskQueue] == 0; });
        },
    .check =
        [](BoardServer& server, bool may_fail) {
          for (EventId e : {1, 2, 3}) ExpectSentWhole(server, e, std::to_string(e), 6, may_fail);
        },
};

bool Archived(EventId e) { return !(EvFlagsA[e] & kArchiveQueued) && !ArchiverBusy; }

// A text that the board renders and a PCL job that the server converts, archived once sent.
const Story kConvertedAndArchived = {
    .settings = std::string(kSettings) + "\narc=C:\\TALVEX\\ARC\narp=1\nart=3",
    .prepare =
        [](BoardServer& server) {
          fs::create_directories(server.pc.Host("ARC"));
          server.Login("ANN").Submit(
              {.destination = "7",
               .attachments = {{FileType::kPcl, "\033E\033&l80ADear Sir\r\fDear Madam\r\f"},
                               {FileType::kText, "Yours faithfully\r\n"}}});
        },
    .work =
        [](BoardServer& server) { server.RunUntil([] { return InLogQueue(1) && Archived(1); }); },
    .check =
        [](BoardServer& server, bool may_fail) {
          ASSERT_TRUE(InLogQueue(1));
          const int16_t status = ReadHeader(1)->status;
          if (may_fail && status != kStatusCompleted) {
            EXPECT_LT(status, 0);
            return;
          }
          ASSERT_EQ(status, kStatusCompleted);
          for (const auto& call : server.Calls("97")) EXPECT_THAT(CallPages(call), SizeIs(3));
          EXPECT_TRUE(server.RunUntil([] { return Archived(1); }));
          const std::string stem = Format("ARC\\%08u.", ReadHeader(1)->audit_number.get());
          EXPECT_NE(ReadHeader(1)->audit_number, 0);
          // The archive keeps a copy; one that met the failed write is given up, and logged, and
          // the fax stays sent.
          if (!may_fail) {
            EXPECT_TRUE(server.pc.Has(stem + "001")) << stem;
          }
          EXPECT_FALSE(server.pc.Has(stem + "TMP"));
        },
};

// A received fax is one DCX file, or its page files when they could not be joined.
std::vector<Bitmap> ReceivedPages(TestUser& user, EventId e) {
  const auto ftrs = user.ReadFtrs(e);
  if (!ftrs || ftrs->empty()) return {};
  if (ftrs->front().type == FileType::kDcx) return DcxPages(user.ReadFile(e, 1).value_or(""));
  std::vector<Bitmap> pages;
  for (uint8_t page = 1; page <= ftrs->front().page_count; ++page) {
    for (const Bitmap& bitmap : TiffPages(user.ReadPage(e, 1, page).value_or(""))) {
      pages.push_back(bitmap);
    }
  }
  return pages;
}

const Story kCall = {
    .settings = kSettings,
    .prepare = [](BoardServer& server) { server.Login("ANN"); },
    .work =
        [](BoardServer& server) {
          server.CallIn("101", "call", "addressee=ANN\n");
          server.RunUntilReceived(1);
        },
    .check =
        [](BoardServer& server, bool may_fail) {
          TestUser& ann = server.Login("ANN");
          // A failed write may cost the call its first event number, never the call.
          const std::vector<EventId> received = ann.List(kReceiveQueue);
          ASSERT_THAT(received, SizeIs(1));
          const EventId e = received[0];
          EXPECT_EQ(ReceivedPages(ann, e), Document());
          EXPECT_NE(ReadHeader(e)->audit_number, 0);
          if (!may_fail) {
            EXPECT_EQ(e, 1);
          }
          EXPECT_THAT(FilesIn(MailboxDir(kPublicMailbox)), IsEmpty());
          EXPECT_THAT(server.Calls("101"), IsEmpty());
        },
};

const Story kMessage = {
    .settings = kSettings,
    .prepare =
        [](BoardServer& server) {
          server.Login("BEA");
          server.Login("ANN").Submit(FaxTo("{BEA}"));
          server.RunUntil([] { return !EngineNeedsFiles(1); });
        },
    .work =
        [](BoardServer& server) {
          server.RunUntil([] { return InLogQueue(1); });
          // The sender's part may go once the message is delivered.
          if (ReadHeader(1)->status == kStatusCompleted) WipeEvent(1);
        },
    .check =
        [](BoardServer& server, bool may_fail) {
          TestUser& bea = server.Login("BEA");
          const std::vector<EventId> received = bea.List(kReceiveQueue);
          if (may_fail && received.empty()) {
            // Not delivered: then the sender is told so.
            ASSERT_TRUE(EventExists(1));
            EXPECT_LT(ReadHeader(1)->status, 0);
            return;
          }
          ASSERT_THAT(received, SizeIs(1));
          const EventId e = received[0];
          EXPECT_EQ(ReceivedPages(bea, e), Document());
          // The page files are copies of what the DCX file holds, and a failed copy may be missing.
          if (!may_fail) {
            EXPECT_TRUE(dos::IsFile(PageName(e, 1, 1)) && dos::IsFile(PageName(e, 1, 2)));
          }
          EXPECT_TRUE(!EventExists(1) || ReadHeader(1)->status == kStatusCompleted);
        },
};

class Mishaps : public testing::TestWithParam<Mishap> {};

TEST_P(Mishaps, LeaveASendAndItsRetrySentWholeOrFailed) { Meet(GetParam(), kSendWithRetry); }

TEST_P(Mishaps, LeaveAChainOfTwoOwnersOnTwoBoardsSentWholeOrFailed) {
  Meet(GetParam(), kChainOnTwoBoards);
}

TEST_P(Mishaps, LeaveAConvertedSendSentWholeAndArchivedOrFailed) {
  Meet(GetParam(), kConvertedAndArchived);
}

TEST_P(Mishaps, TurnACallIntoOneWholeEvent) { Meet(GetParam(), kCall); }

TEST_P(Mishaps, DeliverAMessageOnceOrTellItsSender) { Meet(GetParam(), kMessage); }

std::string NameOf(const testing::TestParamInfo<Mishap>& info) {
  constexpr const char* kNames[] = {"Stop", "IoError", "DiskFull"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Each, Mishaps,
                         testing::Values(Mishap::kStop, Mishap::kIoError, Mishap::kDiskFull),
                         NameOf);

}  // namespace

// Real servers on the telephone line, in real time.
#include "tests/support/telephone_line.h"

#include <gmock/gmock.h>

#include "platform/pc/host.h"
#include "tests/support/fax_images.h"
#include "tests/support/server_process.h"
#include "workstation/client.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// A server with one board, and one of its users at a workstation.
class Office {
 public:
  // With `other`, it shares that office's line.
  Office(const std::string& user, const std::string& number, const std::string& page_ms,
         const Office* other = nullptr)
      : line(other ? other->line : pc.root() / "LINE") {
    pc.InstallServer("zzz=1\nlog=2\nbrn=GFAX1.01\nret=0,0\ncsi=" + user + "'s office");
    // The second office gets a different loopback address, so both servers can run on one machine
    // at the same time.
    const std::string address = LoopbackAddress(other ? 1 : 0);
    server_.emplace(pc, "ZOR_IPX", std::vector<std::string>{},
                    std::vector{"TALVEX_ADDRESS=" + address, "TALVEX_LINE=" + line.string(),
                                "TALVEX_NUMBERS=" + number, "TALVEX_PAGE_MS=" + page_ms});
    EXPECT_TRUE(server_->WaitUntilReady()) << server_->Output();

    // The client lives in the test process and so takes its address from this process's
    // environment. The next Office overwrites the variable, so each one connects before its
    // constructor ends.
    setenv("TALVEX_ADDRESS", address.c_str(), 1);
    pc::Boot();
    link_ = Connect(workstation::Network::kIpx, "").link;
    // A fatal gtest assertion cannot be used in a constructor, and the next line would dereference
    // a null link.
    if (!link_) std::abort();
    client_.emplace(*link_);
    EXPECT_EQ(client_->Login({.name = user}), LoginResult::kAccepted);
  }

  // Lets a test write ann->Submit for the client, while ann.line and ann.pc reach the office
  // itself.
  workstation::Client* operator->() { return &*client_; }

  // Polls until the event is in the log queue. An event that cannot be read counts as not ended
  // yet, and running out of time gives kStatusWaiting.
  int16_t OutcomeOf(EventId e) {
    std::optional<workstation::EventInfo> info;
    const bool ended =
        WaitFor([&] { return (info = client_->Info(e)) && info->queue == kLogQueue; });
    return ended ? info->header.status.get() : kStatusWaiting;
  }

  // Must stay ahead of line, which the constructor initialises from pc.root().
  TestPc pc;
  fs::path line;

 private:
  std::optional<ServerProcess> server_;
  std::unique_ptr<workstation::Link> link_;
  std::optional<workstation::Client> client_;
};

TEST(TelephoneLine, TwoServersDeliverAFaxAndAFileToTheNamedUser) {
  Office ann("ANN", "111", "10");
  Office bob("BOB", "222", "10", &ann);
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  const std::string bytes("\0\1\r\n\032\377", 6);
  const EventId fax =
      ann->Submit({.destination = "222",
                   .attachments = {{FileType::kDcx, DcxFile({TestPage(1), TestPage(2)})}},
                   .cover_page = true,
                   .to_name = "BOB"});
  const EventId file = bob->Submit({.destination = "111",
                                    .attachments = {{.contents = bytes}, {.contents = "second"}},
                                    .transfer_type = TransferType::kFile,
                                    .to_name = "ANN"});
  EXPECT_EQ(ann.OutcomeOf(fax), 0);
  EXPECT_EQ(bob.OutcomeOf(file), 0);
  // The sender's outcome does not say that the receiver has filed its event, so wait before taking
  // the first one.
  ASSERT_TRUE(WaitFor(
      [&] { return !ann->List(kReceiveQueue).empty() && !bob->List(kReceiveQueue).empty(); }));

  const EventId fax_in = bob->List(kReceiveQueue).at(0);
  EXPECT_EQ(bob->Info(fax_in)->header.owner, bob->Mailbox());
  EXPECT_EQ(bob->Info(fax_in)->header.remote_csid.view(), "ANN's office");
  // Three pages arrive for two sent: the cover comes first and is only checked for enough ink.
  EXPECT_THAT(
      DcxPages(bob->ReadFile(fax_in, 1).value()),
      ElementsAre(testing::ResultOf(CountInk, testing::Gt(1000)), TestPage(1), TestPage(2)));

  const EventId file_in = ann->List(kReceiveQueue).at(0);
  EXPECT_EQ(ann->Info(file_in)->header.owner, ann->Mailbox());
  EXPECT_EQ(ann->ReadFile(file_in, 1), bytes);
  EXPECT_EQ(ann->ReadFile(file_in, 2), "second");
  EXPECT_THAT(NamesIn(ann.line / "111"), IsEmpty());
  EXPECT_THAT(NamesIn(ann.line / "222"), IsEmpty());
}

TEST(TelephoneLine, BusyAndNoAnswerAreRetriedAndTheCallCanBeAborted) {
  // At a minute a page, the first page is still under way when the abort comes.
  Office ann("ANN", "111", "60000");
  const fs::path far_end = ann.line / "555";
  // One line answers one call, so the third call is the first to get through.
  WriteHostFile(far_end / "answer", "busy\nno-answer\n");
  const EventId e = ann->Submit({.destination = "555", .attachments = {{.contents = "Hello"}}});
  const auto page_under_way = [&] {
    const std::vector<std::string> names = NamesIn(far_end);
    // While only the answer file is there, the path is answer/001.tif, which does not exist, and
    // the wait goes on.
    return fs::exists(far_end / names.at(0) / "001.tif");
  };
  ASSERT_TRUE(WaitFor(page_under_way)) << ann.pc.Read("ERROR.LOG");
  EXPECT_THAT(ann.pc.Read("ERROR.LOG"),
              testing::AllOf(HasSubstr("gfax#3601"), HasSubstr("gfax#3602")));

  EXPECT_EQ(ann->Call(Cas::kAbort).ax, 0);
  EXPECT_EQ(ann.OutcomeOf(e), kStatusAborted);
  // The aborted call must leave nothing behind at the far end.
  EXPECT_THAT(NamesIn(far_end), ElementsAre("answer"));
}

}  // namespace

// The way to the driver and to its queue file, without the rest of the server.
#include <gmock/gmock.h>

#include "platform/gfax/driver.h"
#include "server/core/config/error_map.h"
#include "server/core/config/server_config.h"
#include "server/faxdoc/gammafax/gfax_interface.h"
#include "server/faxdoc/gammafax/gfax_queue.h"
#include "tests/server/support/test_server.h"

namespace {

using GFaxLink = ServerTest;

// With Config.gfk set to 0xCB the driver is not found, and the two calls report that differently:
// the board count as -1, the remote function as status 5.
TEST_F(GFaxLink, FindsTheDriverUnderItsOwnIdOnly) {
  Config.gfk = 0xCB;
  EXPECT_EQ(GFaxBoardCount(), -1);
  EXPECT_EQ(GFaxRemoteFunction(1, 1007, 0, 2).status, 5);
  // Zero makes the count search for the driver. The id that it finds is written back to
  // Config.gfk, so the calls below work with 0xCA.
  Config.gfk = 0;
  EXPECT_EQ(GFaxBoardCount(), 32);
  EXPECT_EQ(Config.gfk, 0xCA);
  // 1023 bytes are the longest text that goes through; one byte more gives 4003.
  EXPECT_EQ(GFaxRemoteFunction(1, 28011, 0, 0, std::string(1023, 'x')).status, 0);
  EXPECT_EQ(GFaxRemoteFunction(1, 28011, 0, 0, std::string(1024, 'x')).status, 4003);
}

TEST_F(GFaxLink, GivesUpOnADriverThatDoesNotRespond) {
  // A busy pipe is given up after 5 seconds and a silent one after 60. The last row shows that the
  // link works again at once when the fault is taken away.
  for (const auto& [fault, status, wait] : {std::tuple{gfax::PipeFault::kStaysBusy, 2, 5s},
                                            {gfax::PipeFault::kNeverAnswers, 10, 60s},
                                            {gfax::PipeFault::kNone, 0, 0s}}) {
    gfax::SetPipeFault(fault);
    const pc::Instant start = pc::Now();
    EXPECT_EQ(GFaxRemoteFunction(1, 1007, 0, 3).status, status);
    // Rounded down to whole seconds, so a wait of 5.4 seconds passes as 5 and one of 4.9 does not.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(pc::Now() - start), wait);
  }
}

TEST_F(GFaxLink, ASendGoesIntoTheQueueFileOnlyWhenThePipeFails) {
  const char* path = "C:\\GFAX\\GFAX.$QU";
  GFaxQueueRecord send = GFaxInitRecord(), found;
  send.type = gfax::kSendRecord;
  send.document = "LETTER.TXT";
  EXPECT_EQ(GFaxSubmitOrQueue(path, 2, send), 0);
  // The pipe took the send, so list 5 of the queue file is still empty, which reads as 1014. Three
  // seconds later the record is in list 3.
  EXPECT_EQ(GFaxQueueRead(path, found, 5), 1014);
  const pc::Instant deadline = pc::Now() + 3s;
  GFaxWait(deadline);
  EXPECT_EQ(pc::Now(), deadline);
  EXPECT_EQ(GFaxQueueRead(path, found, 3), 0);

  gfax::SetPipeFault(gfax::PipeFault::kStaysBusy);
  EXPECT_EQ(GFaxSubmitOrQueue(path, 2, send), 0);
  ASSERT_EQ(GFaxQueueRead(path, found, 5), 0);
  // The 2 given to the submit has become the modem id of the queued record.
  EXPECT_EQ(found.modem_id.view(), "GFAX2.");
  EXPECT_EQ(found.document.view(), "LETTER.TXT");
}

TEST_F(GFaxLink, QueueOperationsHeedTheFilter) {
  const char* path = "Q.$QU";
  gfax::ClearLock(path);
  for (const char* tag : {"ANN", "BOB", "CY", "ANNE"}) {
    GFaxQueueRecord record = gfax::NewRecord();
    record.tag = tag;
    gfax::QueueFile(path).Append(gfax::kSentList, record);
  }
  GFaxQueueRecord record;
  // From the tail, ANNE comes first and is passed over: a filter entry must match the whole tag,
  // not its beginning. Walking on towards the head then skips BOB.
  EXPECT_EQ(GFaxQueueRead(path, record, 3, ListEnd::kTail, "ANN;CY"), 0);
  EXPECT_EQ(record.tag.view(), "CY");
  EXPECT_EQ(GFaxQueueReadNext(path, record, Walk::kTowardsHead, "ANN;CY"), 0);
  EXPECT_EQ(record.tag.view(), "ANN");
  // Three different failures: 1054 when a list has records but none that the filter lets through,
  // 1014 when the list is empty, 1031 when there is no list of that number.
  EXPECT_EQ(GFaxQueueRead(path, record, 3, ListEnd::kHead, "DI"), 1054);
  EXPECT_EQ(GFaxQueueRead(path, record, 2), 1014);
  EXPECT_EQ(GFaxQueueRead(path, record, 7), 1031);
  EXPECT_EQ(GFaxQueuePurge(path, 0), 1031);

  GFaxQueueRecord changed = record;
  changed.pages_sent = 7;
  // A rewrite must keep the link that is in the file, or the list would be cut here. ANN's record
  // is at 78 and takes 516 bytes, so its link still leads to BOB's at 594.
  changed.next = 0;
  EXPECT_EQ(GFaxQueueRewrite(path, changed), 0);
  EXPECT_EQ(GFaxQueueReadNext(path, record, Walk::kAgain), 0);
  EXPECT_EQ(record.pages_sent, 7);
  EXPECT_EQ(record.next, 78 + 516);
  EXPECT_EQ(GFaxQueueReadNext(path, record, Walk{3}), 1016);

  // This removes the very record that the walk stands on, so both the rewrite and the next step
  // have no current record and give 1012. BOB, CY and ANNE remain.
  EXPECT_EQ(GFaxQueuePurge(path, 3, "ANN"), 0);
  EXPECT_EQ(GFaxQueueRewrite(path, changed), 1012);
  EXPECT_EQ(GFaxQueueReadNext(path, record), 1012);
  int count = 0;
  EXPECT_EQ(GFaxQueueCount(path, 3, count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(GFaxQueuePurge(path, 3), 0);
  // With the last record gone the file shrinks to the 78 bytes in front of the first one.
  EXPECT_EQ(pc.Read(path).size(), 78u);
}

TEST_F(GFaxLink, TheShippedErrorMapKnowsEveryResult) {
  ASSERT_EQ(ReadErrorMap(), 0);
  // A code without an entry in the map would come out as kStatusUnknownResult, and a 0 would make
  // a failure look like success.
  for (int code = gfax::kLineBusy; code <= gfax::kTooManyPages; ++code) {
    EXPECT_THAT(GammaErrorStatus(code), testing::Not(testing::AnyOf(0, kStatusUnknownResult)));
  }
  EXPECT_EQ(GammaErrorStatus(gfax::kCallNotMade), kStatusNoResult);
}

}  // namespace

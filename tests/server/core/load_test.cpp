// The server with all its sessions and boards in use, and at the end of its event numbers.

#include "server/core/qrxmain.h"
#include "tests/server/support/busy_office.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"

namespace {

using testing::Contains;
using testing::HasSubstr;

TEST(FullLoad, EveryFaxIsAccountedForAndNoFileStaysOpen) {
  BusyOffice office;
  // The count is taken before the work, so a file that a session or board leaves open shows as a
  // difference at the end.
  const int open_files = office.OpenFiles();
  office.Work(140);
  EXPECT_THAT(office.Audit(), testing::IsEmpty());
  EXPECT_EQ(office.BoardsLoaded(), 32);
  EXPECT_EQ(office.OpenFiles(), open_files);
}

using Limits = ServerTest;

TEST_F(Limits, TheLast64EventNumbersAreRefusedToUsersAndGivenToCallers) {
  Start("adm=ANN\nlog=1");
  TestUser& ann = Login("ANN");
  // The date lies in the next year, so each fax stays queued and keeps its number while the loop
  // uses up the rest.
  const workstation::Fax for_next_year{.destination = "5551234", .date = PackDate({2004, 1, 1})};
  for (int e = 1; e <= 2047 - 64; ++e) ASSERT_EQ(ann.Submit(for_next_year), e);
  EXPECT_EQ(ShutdownState, kRunning);

  PlaceCall(Line("101"), "late", "kind=fax\n", {TiffFile({TestPage(1)})});
  RunFor(10s);
  // The loop took 1 to 1983, so the call gets 2047 - 63 = 1984, the first of the last 64, while
  // the user's request for a number gets 0.
  EXPECT_THAT(ann.List(kReceiveQueue), testing::ElementsAre(2047 - 63));
  EXPECT_EQ(ann.NewEvent(), 0);
  EXPECT_THAT(Notices, Contains(HasSubstr("has only 64 events left")));
  EXPECT_EQ(TestUser().Login({"BEN"}), LoginResult::kShuttingDown);
}

}  // namespace

/*
 * Uploads attachments and control files as a workstation does, commits them to events, and follows
 * those events until they are sent, refused or dropped. The usual course is NewEvent, the
 * attachments, the control file last and then Commit; Submit is used where no step in between
 * matters. Results are read from the server's globals, the files in a mailbox and the pages that
 * Calls finds for a number. Trouble is brought in through altered bytes of a control file, a false
 * figure for free disk space and a hook on file operations.
 */
#include "platform/pc/faults.h"
#include "server/core/events/event_tables.h"
#include "server/core/requests/attachments.h"
#include "server/core/requests/upload.h"
#include "server/transport/xp.h"
#include "tests/server/requests/request_test.h"
#include "tests/support/fax_images.h"

namespace {

using namespace std::string_literals;
using workstation::MakeControlFile;

using Uploads = RequestTest;
using Commits = RequestTest;
using Forwarding = RequestTest;

// One page of PCL: a printer reset, the text, a form feed that ends the page, and another reset.
const std::string kPclPage = "\033EHello\f\033E";

// Each line takes six bytes and 66 lines fill a page, so Lines(66) is one full page of 396 bytes.
std::string Lines(int count) {
  std::string text;
  while (count-- > 0) text += "line\r\n";
  return text;
}

// Overwrites two bytes with the word, low byte first, and keeps the size. It works on a copy, so
// the caller's file stays intact for the next case.
std::string WithWord(std::string file, size_t offset, uint16_t word) {
  return file.replace(offset, 2, {static_cast<char>(word), static_cast<char>(word >> 8)});
}

TEST(UploadWindow, ShrinksAsReceiveBuffersRunOut) {
  // The expected windows fit the number of free buffers less 30, held between 30 and 80: 61 gives
  // 31, 100 gives 70, 200 is cut to 80 and 25 is raised to 30. With 20 free the window is shut.
  for (auto [unused, window] : {std::pair{20, 0}, {25, 30}, {61, 31}, {100, 70}, {200, 80}}) {
    UnusedBuffers = unused;
    EXPECT_EQ(UploadWindow(), window) << unused << " buffers free";
  }
}

TEST_F(Uploads, AnUncommittedEventGoesAtTheNextOneOrWithItsSession) {
  Start();
  TestUser& ann = Login("ANN");
  const MailboxId mailbox = ann.Mailbox();
  for (int i = 0; i < 3; ++i) {
    // The number is 1 every time, because asking for a new event first drops the uncommitted one
    // together with its files.
    EXPECT_EQ(ann.NewEvent(), 1);
    EXPECT_THAT(FilesOf(mailbox), IsEmpty());
    ann.Upload("image", true);
    ann.Upload("half a fax");
  }
  // The end of the program drops the event as well, and an upload without an event is then
  // refused.
  ann.Dos(DosCall::kEndProgram);
  EXPECT_THAT(FilesOf(mailbox), IsEmpty());
  EXPECT_EQ(ann.Upload("more"), 0xFE00);

  // Nothing that the workstation can do to it makes it stay.
  const EventId e = ann.NewEvent();
  // Lock, print hold and reschedule all answer as if the event did not exist. The record exchange
  // with 4 then makes the session forget its upload, and the logout must find and remove the event
  // all the same.
  EXPECT_EQ(ann.Call(Cas::kEventLock, {e, 0x0101}).ax, 0xFDFE);
  EXPECT_EQ(ann.Call(Cas::kPrintHold, {e, 1}).ax, 0xFDFE);
  EXPECT_EQ(ann.Reschedule(e, {}, {}), 0xFDFE);
  ann.Call(Cas::kRecordExchange, {0, 4});
  ann.Logout();
  EXPECT_EQ(HighestEvent, 0);
}

TEST_F(Uploads, ARestoredStateReachesOnlyTheSessionsOwnUpload) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  const EventId queued = Queued(ann);
  const EventId uploading = ann.NewEvent();
  ann.Upload("private");

  // The targets are an event in the queue, one that Ann is still uploading and a number beyond any
  // event.
  for (const EventId target : {queued, uploading, EventId{0xFFFF}}) {
    // Mallory has an upload of her own when the forged state replaces it, so the refusals below
    // come from the state and not from the lack of an event.
    mallory.NewEvent();
    const SessionState forged{{0xFFFF, 0xFFFF, 0xFFFF}, {}, {1, 0, 1}, 0, 1, target};
    mallory.Call(Cas::kRecordExchange, {0, 2}, BytesOf(forged));
    EXPECT_EQ(mallory.Upload("overwritten", true), 0xFE00);
    EXPECT_EQ(mallory.Commit(), 0xFCFE);
    EXPECT_EQ(mallory.Call(Cas::kFindNext).ax, 0xFDFC);
    mallory.Dos(DosCall::kEndProgram);
  }

  // Its own survives being put aside.
  const Answer saved = ann.Call(Cas::kRecordExchange, {0, 1});
  ann.Call(Cas::kRecordExchange, {0, 4});
  EXPECT_EQ(ann.Commit(), 0xFCFE);
  ann.Call(Cas::kRecordExchange, {0, 2}, saved.data);
  ann.Upload(MakeControlFile(Later()));
  EXPECT_EQ(ann.Commit(), uploading);
  EXPECT_EQ(ann.ReadFile(uploading, 1), "private");
  EXPECT_EQ(ann.ReadFile(queued, 1), "Dear Sir\r\n");
}

TEST_F(Uploads, ANumberThatWentToAnotherUserIsOutOfReach) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  const EventId e = mallory.NewEvent();
  mallory.Upload("x");
  ASSERT_EQ(mallory.Delete(e, kTaskQueue), 0);
  // Ann must get the very number that Mallory's session still remembers, or the rest would prove
  // nothing.
  ASSERT_EQ(Queued(ann), e);

  EXPECT_EQ(mallory.Upload("overwritten", true), 0xFE00);
  EXPECT_EQ(mallory.Commit(), 0xFCFE);
  // The logout cleans up after Mallory's upload and must not take Ann's event with it.
  mallory.Logout();
  EXPECT_EQ(ann.ReadFile(e, 1), "Dear Sir\r\n");
}

TEST_F(Uploads, AHandleWritesOnlyForItsSessionAndOnlyUntilTheCommit) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  const EventId e = ann.NewEvent();
  // An upload packet with a count of 0 and no handle opens the next file and answers with its
  // handle.
  const uint16_t handle = ann.Exchange(PacketClass::kUpload, 0).ax;
  const std::string block(512, 'a');
  // A packet carries at most 512 bytes of data, so of the 600 announced only 512 are written.
  EXPECT_EQ(ann.Exchange(PacketClass::kUpload, 600, {handle}, AsBytes(block)).length, 10u);
  // Neither Mallory's bytes nor her count of 0 may touch Ann's file: the "b" that Ann sends next
  // still has to follow straight after the block.
  mallory.Exchange(PacketClass::kUpload, 4, {handle}, AsBytes("evil"));
  mallory.Exchange(PacketClass::kUpload, 0, {handle});
  ann.Exchange(PacketClass::kUpload, 1, {handle}, AsBytes("b"));
  ann.Upload(MakeControlFile(Later()));
  ASSERT_EQ(ann.Commit(), e);

  // The commit ends the handle, so these bytes go nowhere and the file stays at 513.
  ann.Exchange(PacketClass::kUpload, 4, {handle}, AsBytes("late"));
  EXPECT_EQ(ann.ReadFile(e, 1), block + "b");
}

TEST_F(Uploads, AFileThatLacksBytesThatItsPacketsAnnouncedIsNotCommitted) {
  Start();
  TestUser& ann = Login("ANN");
  // What counts as announced stops at the 512 bytes that one packet can hold, so 600 with 512 sent
  // is complete. In the last two cases 60 bytes and 1 byte are missing.
  for (auto [announced, sent, committed] :
       {std::tuple{40, 40, true}, {600, 512, true}, {100, 40, false}, {1, 0, false}}) {
    const EventId e = ann.NewEvent();
    const uint16_t handle = ann.Exchange(PacketClass::kUpload, 0).ax;
    ann.Exchange(PacketClass::kUpload, announced, {handle}, AsBytes(std::string(sent, 'x')));
    ann.Post(PacketClass::kUpload, 0, {handle});
    ann.Upload(MakeControlFile(Later()));
    // The shortage does not stop the upload that follows it; the commit is what reports it, with
    // the code for a full disk.
    EXPECT_EQ(ann.Commit(), committed ? e : kNoDiskSpace) << announced << " " << sent;
  }
  EXPECT_THAT(LogText(), testing::HasSubstr("100 bytes announced, 40 came"));
}

TEST_F(Uploads, AreLimitedByTheDiskAndInNumber) {
  Start();
  TestUser& ann = Login("ANN");
  // Five bytes above 1 MiB leave room for the 4 bytes of "fits" but not for the 12 of the second
  // attachment, as the server keeps 1 MiB free. The refusal must remove the first file too.
  pc::FreeSpaceOverride = (1 << 20) + 5;
  EXPECT_EQ(ann.Submit(Later({{.contents = "fits"}, {.contents = "does not fit"}})), 0xFFFF);
  EXPECT_EQ(HighestEvent, 0);
  EXPECT_THAT(FilesOf(ann.Mailbox()), IsEmpty());

  pc::FreeSpaceOverride.reset();
  ann.NewEvent();
  // An event takes 998 uploads and refuses the next one.
  for (int n = 1; n <= 998; ++n) ASSERT_EQ(ann.Upload(""), 0) << n;
  EXPECT_EQ(ann.Upload(""), 0xFE00);
}

TEST_F(Commits, CompleteTheHeaderAndEveryFtr) {
  const std::string dcx = DcxFile({TestPage(1), TestPage(2), TestPage(3)});
  // The extension says nothing of the type, so the server has to find out from the contents that
  // this is a DCX file.
  pc.Write("LIB\\TERMS.XYZ", dcx);
  Start("lib=C:\\TALVEX\\LIB\nphe=2");
  TestUser& ann = Login("ANN");
  Fax fax = Later({{.contents = Lines(66)},
                   {.path = "*TERMS.XYZ"},
                   {.contents = Lines(65) + "last\fsecond\fthird"},
                   {FileType::kPcx, PcxFile(TestPage(4))}});
  fax.cover_page = true;

  const EventId e = ann.NewEvent();
  // Attachment 1 is left out, since the server fetches it from the library itself.
  for (const int n : {0, 2, 3}) ann.Upload(fax.attachments[n].contents);
  ann.Upload("an upload that no FTR describes");
  ann.Upload(MakeControlFile(fax).replace(196, 10, 10, '\x55'));  // the server's own fields
  ASSERT_EQ(ann.Commit(), e);
  // The library file is fetched after the commit, and until then its FTR lacks its type and page
  // count.
  ASSERT_TRUE(RunUntil([e] { return !(EvFlagsA[e] & kAwaitsLibraryFetch); }));

  const std::string file = *ann.ReadFile(e, 0);
  EXPECT_EQ(file.substr(2, 2), "\1\0"s);
  // Octal 11 is 9 pages: the cover page and the 1 + 3 + 3 + 1 pages of the attachments.
  EXPECT_EQ(file.substr(127, 4), "\11\0\0\0"s);
  EXPECT_EQ(file.substr(196, 10), "\0\0\0\0\0\0\0\0\1\0"s);
  EXPECT_EQ(file[217], 1);
  const std::vector<FTR> ftrs = *ann.ReadFtrs(e);
  // A text that ends with its last full page makes no blank page after it.
  const int pages[] = {1, 3, 3, 1};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(ftrs[n].page_count, pages[n]) << n;
    EXPECT_EQ(ann.ReadFile(e, n + 1), n == 1 ? dcx : fax.attachments[n].contents) << n;
  }
  // 66 lines of six bytes make 396.
  EXPECT_EQ(ftrs[0].file_size, 396u);
  EXPECT_EQ(ftrs[1].type, FileType::kDcx);
}

// The first bytes must match a known format and the file must have at least nine of them: the
// first and last cases differ by a single dot. TIFF is known in both byte orders, but not with the
// zero on the wrong side, and PCX with one bit per pixel but not with eight. The literals carry
// the s suffix because some hold a NUL.
TEST_F(Commits, KnowALibraryFileByItsFirstBytes) {
  Start();
  const std::pair<std::string, int> cases[] = {
      {"\xB1\x68\xDE\x3A....."s, 2},
      {"II*\0....."s, 3},
      {"MM\0*....."s, 3},
      {"MM*\0....."s, 0},
      {"\12\5\1\1....."s, 1},
      {"\12\5\1\10....."s, 0},
      {"\033%-12345X"s, 16},
      {"\xB1\x68\xDE\x3A...."s, 0},
  };
  for (const auto& [start, type] : cases) {
    pc.Write("SAMPLE", start);
    EXPECT_EQ(SniffFileType("SAMPLE"), static_cast<FileType>(type)) << start;
  }
}

TEST_F(Commits, OfADamagedControlFileLeaveNothingBehind) {
  Start();
  TestUser& ann = Login("ANN");
  const std::string good = MakeControlFile(Later());
  // The word at 8 counts the FTRs, the one at 10 says where they start, and the 47 bytes from 12
  // hold the destination, which here is left without an end. 512 records of 128 bytes make 65536,
  // which is 0 in 16 bits. In the last case the file is long enough for its 999 records, and their
  // number alone must be refused.
  const std::string damaged[] = {
      "",
      good.substr(0, 382),
      good.substr(0, good.size() - 1),
      std::string(good).replace(12, 47, 47, '5'),
      WithWord(good, 10, 382),
      WithWord(good, 8, 512),  // 512 FTRs take no room in 16-bit arithmetic
      WithWord(good, 8, 999) + std::string(999 * 128, '\0'),
  };
  for (const std::string& control_file : damaged) {
    ann.NewEvent();
    // The attachment gives the refused commit a second file to clear away.
    ann.Upload("attachment");
    ann.Upload(control_file);
    EXPECT_EQ(ann.Commit(), 0xFDF8) << control_file.size();
    EXPECT_EQ(HighestEvent, 0);
    EXPECT_THAT(FilesOf(ann.Mailbox()), IsEmpty());
  }
}

TEST_F(Commits, AreRefusedUnlessEveryWriteSucceeded) {
  Start("zzz=0\nhrm=0");
  TestUser& ann = Login("ANN");
  const std::string text = Lines(200);
  // Each round lets one later operation fail than the round before, until a submission ends before
  // the fault is reached. Every write and flush on the way has then failed once.
  for (int failing = 1;; ++failing) {
    int seen = 0;
    pc::FileHook = [&](pc::FileOp op, std::string_view path) {
      const bool counts =
          (op == pc::FileOp::kWrite && path.find("GRP") != path.npos) || op == pc::FileOp::kCommit;
      // Operations that do not count leave `seen` alone, as the test stops before the increment.
      // Exactly one counted operation per round gets a fault.
      if (!counts || ++seen != failing) return pc::Fault::kNone;
      return op == pc::FileOp::kWrite ? pc::Fault::kDiskFull : pc::Fault::kIoError;
    };
    const Result result = ann.Submit(Later({{.contents = text}}));
    // The hook refers to `seen`, which ends with the round, and would also act on the file
    // operations of the checks.
    pc::FileHook = nullptr;
    // No fault struck this time, so the submission must have succeeded. The bound of 8 ensures
    // that at least eight failures were tried, and would expose a hook that no longer sees the
    // writes.
    if (seen < failing) {
      EXPECT_GT(failing, 8);
      EXPECT_EQ(ann.ReadFile(result, 1), text);
      break;
    }
    ASSERT_EQ(result, 0xF9F0) << failing;
    EXPECT_EQ(HighestEvent, 0) << failing;
    EXPECT_THAT(FilesOf(ann.Mailbox()), IsEmpty()) << failing;
  }
}

TEST_F(Commits, AnAttachmentThatWasNeverUploadedFailsTheSend) {
  Start();
  TestUser& ann = Login("ANN");
  for (const FileType type : {FileType::kText, FileType::kDcx, FileType::kTiff, FileType::kPcl}) {
    ann.NewEvent();
    // The only upload is the control file, whose FTR describes an attachment that never came. The
    // commit accepts it, and the failure shows as a negative status when the event is processed.
    ann.Upload(MakeControlFile({"777", {{type}}}));
    EXPECT_LT(RunUntilEnded(ann.Commit()), 0) << static_cast<int>(type);
  }
  EXPECT_THAT(Calls("777"), IsEmpty());
}

TEST_F(Commits, NoPathInAControlFileLeadsToAnotherFile) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  // The file is a valid PCX image, so a send that did reach it would succeed and be noticed.
  const std::string secret = PcxFile(TestPage(9));
  const EventId victim = Queued(ann, Later({{FileType::kPcx, secret}}));
  // The same file of Ann's is named by a full path, by a relative one and as a library file.
  for (const std::string path :
       {"C:\\TALVEX\\GRP00\\USR00001\\QRX0001H.001", "..\\GRP00\\USR00001\\QRX0001H.001",
        "*GRP00\\USR00001\\QRX0001H.001"}) {
    for (const std::string destination : {"777", "{MALLORY}"}) {
      for (const TransferType type : {TransferType::kFineFax, TransferType::kFile}) {
        Fax fax{destination, {{FileType::kPcx, "", path}}, type};
        fax.cover_page = true;
        const EventId e = mallory.NewEvent();
        // The path stands both in the FTR and as the image path in the header, and the cover page
        // is switched on, so both ways to a file are tried.
        mallory.Upload(MakeControlFile(fax).replace(303, path.size(), path));  // the image path
        // The commit takes the control file as it is; the path is turned down only when the event
        // is processed.
        ASSERT_EQ(mallory.Commit(), e);
        EXPECT_LT(RunUntilEnded(e), 0) << path << " to " << destination;
      }
    }
  }
  EXPECT_THAT(Calls("777"), IsEmpty());
  EXPECT_THAT(mallory.List(kReceiveQueue), IsEmpty());
  EXPECT_EQ(ann.ReadFile(victim, 1), secret);
}

TEST_F(Commits, AFalsePageCountNeitherCutsTheFaxNorPassesTheLimit) {
  Start("bfs=3");
  TestUser& ann = Login("ANN");
  for (const auto& [pages, status] : {std::pair{3, 0}, {4, -648}}) {
    const Fax fax{"777", {{FileType::kDcx, DcxFile(std::vector(pages, TestPage(1)))}}};
    const EventId e = ann.NewEvent();
    ann.Upload(fax.attachments[0].contents);
    // The first FTR follows the 384 bytes of the header and has its page count at 13. It claims
    // one page, but all three must go out, and four must fail on the limit of three.
    ann.Upload(WithWord(MakeControlFile(fax), 384 + 13, 1));
    ASSERT_EQ(ann.Commit(), e);
    EXPECT_EQ(RunUntilEnded(e), status);
  }
  ASSERT_EQ(Calls("777").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(Calls("777")[0] / "003.tif"));
}

TEST_F(Commits, OutlastACrashWithTheirPendingWorkAndUploadsDoNot) {
  // The child process ends with both users still logged in, and the server started after it has
  // only the files to go by. Bob logs in first and so has mailbox 1 and event 1, which makes Ann's
  // event 2.
  ASSERT_EQ(InChildProcess([&] {
              Start();
              TestUser& bob = Login("BOB");
              TestUser& ann = Login("ANN");
              bob.NewEvent();
              bob.Upload("never committed");
              Fax fax{"5551234", {{FileType::kPcl, kPclPage}}};
              fax.cover_page = true;
              EXPECT_EQ(ann.Submit(fax), 2);
            }),
            0);
  Start();
  EXPECT_THAT(FilesOf(1), IsEmpty());
  // The PCL file may still have been waiting for its conversion; the new server has to finish that
  // and send the fax. With the cover page first, the converted page is the second one.
  EXPECT_EQ(RunUntilEnded(2), 0);
  ASSERT_EQ(Calls("5551234").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(Calls("5551234")[0] / "002.tif"));
}

TEST_F(Commits, MoveAPastTimeToNowUnlessTheUserMayRush) {
  Start("brb=2,2");
  Fax fax = Later();
  fax.date = PackDate({2003, 6, 1});
  // The test's clock stands at 2 June and the fax asks for 1 June. Without the right it is moved
  // to the 2nd, with 0x80 it keeps its date. DX holds the month in its high byte and the day in
  // its low one.
  for (const auto& [rights, day] : {std::pair{0x00, 2}, {0x80, 1}}) {
    TestUser& user = Login("U" + std::to_string(rights), rights);
    EXPECT_EQ(user.Call(Cas::kGetDate, {Queued(user, fax)}).dx, Word(6, day));
  }
}

TEST_F(Commits, ThatFailTheDestinationChecksEndAsCancelled) {
  Start("mbl=4");
  TestUser& ann = Login("ANN");
  const struct {
    std::string destination, tag;
    char event_type;
    uint16_t refusal;
  } cases[] = {
      {"555", "vb2hm2ABC", 0, 0xF9EC}, {"555", "ZORABCD", 0, 0}, {"{ANN}", "", 0, 0},
      {"{555", "", 0, 0xF9EC},         {"{ANN}", "", 2, 0xFD80},
  };
  for (const auto& [destination, tag, event_type, refusal] : cases) {
    SCOPED_TRACE(destination + " " + tag);
    Fax fax = Later({});
    fax.destination = destination;
    fax.tag = tag;
    const EventId e = ann.NewEvent();
    ann.Upload(MakeControlFile(fax).replace(0, 1, 1, event_type));
    // Unlike a damaged control file, a refused destination leaves the event in place: it ends with
    // status -1124, and a later reschedule is refused with the same code.
    EXPECT_EQ(ann.Commit(), refusal ? refusal : e);
    EXPECT_EQ(ann.Info(e)->header.status, refusal ? -1124 : 1);
    EXPECT_EQ(ann.Reschedule(e, {2003, 7, 1}, {}), refusal);

    // The question has nine bytes ahead of the destination, which is padded with NULs to its 47,
    // and then the tag.
    const std::string question =
        std::string(9, '\0') + (destination + std::string(47, '\0')).substr(0, 47) + tag;
    // The question does not carry an event type, so the row that is refused only for its type
    // passes here.
    EXPECT_EQ(ann.Call(Cas::kCheckDestination, {}, AsBytes(question)).ax, event_type ? 0 : refusal);
  }
}

TEST_F(Commits, SearchThePrivateLibraryOnlyWithTheRight) {
  pc.Write("PRIVATE\\PRICES.DCX", DcxFile({TestPage(1)}));
  Start("lib=C:\\TALVEX\\LIB\ndlp=C:\\TALVEX\\PRIVATE");
  const Fax fax{"5551234", {{.path = "*PRICES.DCX"}}};
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann, fax);
  // Without the right the file is not found, and its FTR keeps the type it was uploaded with. The
  // same fax succeeds for a user who has the right.
  EXPECT_EQ(RunUntilEnded(e), -770);
  EXPECT_EQ(ann.ReadFtrs(e)->at(0).type, FileType::kText);
  EXPECT_EQ(RunUntilEnded(Queued(Login("BOSS", kRightPrivateLibrary), fax)), 0);
}

TEST_F(Forwarding, SharesTheAttachmentsWhileTheyAreStillBeingConverted) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId source = Queued(ann, Later({{FileType::kPcl, kPclPage}}));
  // The copy is made while the PCL file may not be converted yet, and it is due at once, whereas
  // the source waits for 9 June.
  const EventId copy = ann.Forward(source, {.destination = "777"});
  EXPECT_EQ(RunUntilEnded(copy), 0);
  EXPECT_EQ(Calls("777").size(), 1u);
  // An empty date and time make the source due now. Its attachment must have outlived the copy
  // that shared it, and both calls must carry the same page.
  EXPECT_EQ(ann.Reschedule(source, {}, {}), 0);
  EXPECT_EQ(RunUntilEnded(source), 0);
  ASSERT_EQ(Calls("5551234").size(), 1u);
  EXPECT_EQ(ReadHostFile(Calls("777")[0] / "001.tif"),
            ReadHostFile(Calls("5551234")[0] / "001.tif"));
}

TEST_F(Forwarding, ConvertsAReceivedFileThatGoesOnAsAFax) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& bob = Login("BOB");
  const Bitmap page = TestPage(7, 300);
  for (const Attachment& file :
       {Attachment{FileType::kPcl, kPclPage}, Attachment{FileType::kDcx, DcxFile({page})}}) {
    const EventId received = Delivered(ann, bob, "BOB", {file});
    EXPECT_EQ(RunUntilEnded(bob.Forward(received, {.destination = "777"})), 0);
  }
  ASSERT_EQ(Calls("777").size(), 2u);
  // The second call carries the DCX file, which was built from `page`, so its bits must come out
  // unchanged.
  EXPECT_THAT(TiffPages(ReadHostFile(Calls("777")[1] / "001.tif")), ElementsAre(page));
}

TEST_F(Forwarding, ThatIsRefusedLeavesNothingBehind) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& bob = Login("BOB");
  // This is event 1, so the event that a forward creates for itself is number 2.
  const EventId source = Queued(ann);
  EXPECT_EQ(bob.Forward(source, Later({})), 0xFEFB);
  EXPECT_EQ(bob.Forward(2, Later({})), 0xFDFE);  // the new event itself
  EXPECT_EQ(bob.Forward(0xFFFF, Later({})), 0xFDFE);
  ann.NewEvent();
  // The header is too short to be read, and the upload is dropped along with the refusal.
  ann.Upload(std::string(382, '\0'));
  EXPECT_EQ(ann.Call(Cas::kForward, {source}).ax, 0xFDF8);
  // Its records would lie before the end of its header, or far beyond the end of its file.
  for (uint16_t offset : {0, 382, 400, 65000}) {
    std::string file = MakeControlFile(Later({}));
    ControlFile header = Load<ControlFile>(AsBytes(file));
    header.ftr_offset = offset;
    file.replace(0, sizeof header, AsText(BytesOf(header)));
    ann.NewEvent();
    ann.Upload(file);
    EXPECT_EQ(ann.Call(Cas::kForward, {source}).ax, 0xFDF8) << offset;
  }

  // Each refused forward gave up its own event. What remains is the source with its attachment and
  // its control file.
  EXPECT_EQ(HighestEvent, source);
  EXPECT_THAT(FilesOf(bob.Mailbox()), IsEmpty());
  EXPECT_THAT(FilesOf(ann.Mailbox()), ElementsAre("QRX0001H.001", "QRX0001H.TCF"));
}

}  // namespace

/*
 * Checks the file layer below the events: recycling, renaming and copying, the lookup of library
 * names, the control file cache, the heap file with its free list and the transit file that
 * records attachments handed to a board. Several tests compare files byte for byte, because the
 * layouts are fixed. Others use file hooks or damaged contents to make an operation fail, and then
 * check that the data on disk and the counts of handles still agree.
 */
#include <random>

#include "base/format.h"
#include "platform/pc/faults.h"
#include "server/core/config/server_config.h"
#include "server/core/events/control_file.h"
#include "server/core/events/event_store.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/file_mgr.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "tests/server/support/test_server.h"

namespace {

using namespace std::string_literals;
using testing::Contains;

class Files : public ServerTest {
 protected:
  // The control file is written straight to the disk, so the cache has not seen it when a test
  // begins.
  EventId EventWith(std::string_view control_file) {
    const EventId e = AllocEvent(kEvBeingCreated);
    EvOwner[e] = kServerMailbox;
    pc.Write(ControlFileName(e), control_file);
    return e;
  }

  static void Fail(pc::FileOp failing, std::string ending, pc::Fault fault) {
    pc::FileHook = [=](pc::FileOp op, std::string_view path) {
      return op == failing && path.ends_with(ending) ? fault : pc::Fault::kNone;
    };
  }
};

TEST_F(Files, RecyclingKeepsTheLast128) {
  Start();
  for (int i = 0; i < 130; ++i) {
    pc.Write("OLD.TXT", std::to_string(i));
    ASSERT_TRUE(UnlinkFile("OLD.TXT"));
  }
  std::vector<std::string> kept;
  for (const auto& name : dos::FindFiles("DELETED\\*.*"))
    kept.push_back(pc.Read("DELETED\\" + name));
  EXPECT_EQ(kept.size(), 128);
  // Of the files 0 to 129 the two oldest have gone, which leaves 2 to 129.
  EXPECT_THAT(kept, testing::AllOf(Contains("2"), Contains("129"), testing::Not(Contains("1"))));
}

TEST_F(Files, WhatIsInTheWayGoesOnlyForSomethingElse) {
  Start();
  pc.Write("A", "new");
  pc.Write("B", "old");
  dos::SetAttributes("B", dos::kReadOnly);
  // The source is missing, so the target must survive; it may be removed only when there is
  // something to take its place.
  EXPECT_FALSE(RenameFile("MISSING", "B"));
  EXPECT_EQ(pc.Read("B"), "old");
  EXPECT_TRUE(RenameFile("A", "B"));
  EXPECT_EQ(pc.Read("B"), "new");

  dos::SetAttributes("B", dos::kReadOnly);
  EXPECT_TRUE(TrackedFile(ZORcreat("B")));
  EXPECT_EQ(pc.Read("B"), "");
}

TEST_F(Files, ACopyThatFailsSaysSoAndIsNotLeft) {
  Start();
  const std::string contents(40'000, 'x');
  pc.Write("FROM", contents);
  const int16_t budget = FreeHandles;
  Fail(pc::FileOp::kWrite, "\\TO", pc::Fault::kDiskFull);
  EXPECT_FALSE(CopyFile("TO", "FROM"));
  Fail(pc::FileOp::kRead, "\\FROM", pc::Fault::kIoError);
  EXPECT_FALSE(CopyFile("TO", "FROM"));
  EXPECT_FALSE(pc.Has("TO"));
  pc::FileHook = nullptr;
  EXPECT_TRUE(CopyFile("TO", "FROM"));
  EXPECT_EQ(pc.Read("TO"), contents);
  // Neither of the failed copies may keep a handle, or the budget would shrink with each fault.
  EXPECT_EQ(FreeHandles, budget);
}

TEST_F(Files, LibraryNamesStayInTheLibraryAndOffPrivateFiles) {
  Start("arc=C:\\TALVEX\\ARC\ndlp=C:\\OWN");
  for (const char* path :
       {"C:\\LIB\\A.TXT", "C:\\LIB\\SUB\\B.TXT", "C:\\SECRET.TXT", "C:\\OWN\\C.TXT", "LOGO.PCX",
        "GRP00\\USR00001\\X", "BOARD01\\X", "DELETED\\0001", "ARC\\00000001.001", "TALVEX.TSK",
        "TALVEX.BAK", "C:\\GFAX\\R001.TIF"}) {
    pc.Write(path, "x");
  }
  Config.lib = "C:\\LIB;C:\\TALVEX\\";
  // With lse 0 just the last part of a name counts, and it is looked for directly in the library
  // directories. With 1 a path below such a directory is possible too, as in SUB\B.TXT, but not
  // one that starts at the root or leads out with two dots. With 2 a full path works, though the
  // board's file in C:\GFAX is still refused.
  const struct {
    int lse;
    const char* name;
    std::optional<std::string> found;
  } cases[] = {
      {0, "D:\\X\\A.TXT", "C:\\LIB\\A.TXT"},
      {0, "SUB\\B.TXT", {}},
      {1, "*SUB\\B.TXT", "C:\\LIB\\SUB\\B.TXT"},
      {1, "D:\\X\\LOGO.PCX", "C:\\TALVEX\\LOGO.PCX"},
      {1, "..\\SECRET.TXT", {}},
      {1, "SUB/../../SECRET.TXT", {}},
      {1, "\\A.TXT", {}},
      {1, "C.TXT", {}},
      {1, "PRN", {}},
      {2, "C:\\SECRET.TXT", "C:\\SECRET.TXT"},
      {2, "C:\\GFAX\\R001.TIF", {}},
  };
  for (const auto& c : cases) {
    Config.lse = c.lse;
    EXPECT_EQ(FindLibraryFile(c.name, 0), c.found) << c.name;
  }
  // The same files are spelled with small letters, a trailing dot, forward slashes or a detour
  // through another directory, so the comparison has to be made on the resolved name.
  for (const char* name :
       {"talvex.cfg.", "TALVEX.TSK", "TALVEX.BAK", "DB\\USERS.DB", "QUEUE.DAT", "ERROR.LOG",
        "grp00/usr00001/x", ".\\BOARD01\\X", "DELETED\\0001", "DB\\..\\ARC\\00000001.001"}) {
    for (int lse : {0, 1, 2}) {
      Config.lse = lse;
      EXPECT_EQ(FindLibraryFile(name, 0), std::nullopt) << name << ", lse " << lse;
    }
    // The inner loop has left lse at 2, the widest setting, for this call.
    EXPECT_NE(FindLibraryFile(name, kRightPrivateLibrary), std::nullopt) << name;
  }
  EXPECT_EQ(FindLibraryFile("C.TXT", kRightPrivateLibrary), "C:\\OWN\\C.TXT");
}

TEST_F(Files, AFullDiskIsAnnouncedOncePerShortage) {
  Start();
  Login("ANN");
  // A megabyte has to stay free beyond the request: 1,048,576 + 100 is 1,048,676, and one byte
  // less is a shortage. The two failures at the start make one notice, the success ends that
  // shortage, and the next failure makes the second. The call after the loop belongs to the same
  // shortage and adds none.
  for (auto [free, enough] :
       {std::pair{1'048'675, false}, {0, false}, {1'048'676, true}, {0, false}}) {
    pc::FreeSpaceOverride = free;
    EXPECT_EQ(CheckDiskSpace(100), enough) << free;
  }
  EXPECT_FALSE(CheckDiskSpace(0xFFFF'FFFF));
  EXPECT_THAT(Notices, Contains("ANN\tTalvex server DRUMO_QRX out of disk space").Times(2));
}

TEST_F(Files, BoardNamesRunThroughTwoLetters) {
  std::string order;
  // Creating the file makes the next search move on. The first letter steps from X to Z, then the
  // second goes from Y to Z, and the first runs once more from A; when that round is through, the
  // function returns nothing and the loop ends.
  while (const auto name = UniqueBoardName("*xy.t")) {
    pc.Write(*name, "");
    order += name->substr(0, 2) + " ";
  }
  EXPECT_THAT(order, testing::StartsWith("XY YY ZY ZZ AZ BZ "));
  EXPECT_THAT(order, testing::EndsWith("XZ YZ "));
}

TEST_F(Files, TheCacheAlwaysAgreesWithTheDisk) {
  Start("cac=3");
  std::mt19937 random(1);
  std::vector<std::string> expected(1);
  // Five files against a cache of three force entries out. The sizes lie on both sides of 1024
  // bytes, and one is beyond 64 KB. expected[0] is a filler, as event numbers start at 1.
  for (size_t size : {0, 500, 1024, 1100, 70'000}) EventWith(expected.emplace_back(size, 'a'));

  for (int i = 0; i < 2000; ++i) {
    const EventId e = 1 + random() % 5;
    std::string& file = expected[e];
    // Every other turn goes to position 1000, or the end of a shorter file, so that many accesses
    // run across offset 1024. No position is beyond the end, so a write leaves no gap.
    const size_t position =
        i % 2 ? random() % (file.size() + 1) : std::min<size_t>(1000, file.size());
    if (random() % 2) {
      const std::string data(e == 5 ? 9 : random() % 60, 'b' + i % 20);  // none cuts the file
      ASSERT_TRUE(WriteControlBytes(e, position, AsBytes(data)));
      // An empty write cuts the file at the position, as DOS does: at 300 in a file of 500 bytes
      // the last 200 go.
      file.replace(position, data.empty() ? file.npos : data.size(), data);
    } else {
      std::array<uint8_t, 100> buffer;
      const uint32_t count = ReadControlBytes(e, position, buffer);
      ASSERT_EQ(AsText(std::span(buffer).first(count)), file.substr(position, 100)) << i;
    }
  }
  Fail(pc::FileOp::kWrite, ".TCF", pc::Fault::kIoError);
  // The bytes that could not be written must not stay in the cache either, or the sizes below
  // would be right and later reads wrong.
  EXPECT_FALSE(WriteControlBytes(5, 0, AsBytes("lost")));
  for (EventId e = 1; e <= 5; ++e) {
    EXPECT_EQ(pc.Read(ControlFileName(e)), expected[e]);
    EXPECT_EQ(ControlFileSize(e), expected[e].size());
  }
}

TEST_F(Files, WorkstationsCannotKeepTheServerFromItsFiles) {
  Start();
  const EventId e = EventWith(std::string(2000, 'x'));
  int count = 0;
  while (CtrlOpen(e, 1)) ++count;
  EXPECT_EQ(count, 255);
  // A seek beyond the end stops at the end, here at 2000.
  EXPECT_EQ(CtrlSeek(255, 5000, dos::Origin::kStart), 2000);
  // The 255 opens by the workstation share one DOS handle. The loop that follows takes the handles
  // that remain, and the cache has to give up its own; the header can still be read and written
  // after that.
  EXPECT_EQ(GetCacheFigures().kept_open, 1);
  while (TrackedOpen("TALVEX.EMT", dos::kRead, 1)) continue;
  EXPECT_EQ(GetCacheFigures().kept_open, 0);
  EXPECT_TRUE(WriteHeader(e, *ReadHeader(e)));

  EXPECT_EQ(WipeEvent(e), kEventInUse);
  CtrlCloseAll(1);
  EXPECT_EQ(WipeEvent(e), kDone);
}

TEST_F(Files, TheHeapFileHasItsLayoutAndReusesItsSpace) {
  const auto no_error = [](FileMgr::IoError code) { ADD_FAILURE() << code; };
  std::optional<FileMgr> heap(std::in_place, "HEAP", no_error);
  // The file starts with a 10-byte header: the list start, which is -1 while empty, the end of the
  // data at 78 and the block size of 68. The first free-list block follows at offset 10 and closes
  // with a link to itself, 0x0A, as the ring has one member.
  EXPECT_EQ(pc.Read("HEAP"),
            "\xFF\xFF\xFF\xFF\x4E\0\0\0\x44\0\x34\x12"s + std::string(62, '\0') + "\x0A\0\0\0"s);
  EXPECT_EQ(heap->Allocate(0), -1);
  std::vector<int32_t> chunks;
  for (int i = 0; i < 25; ++i) chunks.push_back(heap->Allocate(22));
  EXPECT_EQ(heap->start(), 80);
  // Each chunk has a 2-byte length in front, so 22 bytes take 24, and the first chunk starts at 78
  // + 2.
  EXPECT_EQ(chunks[24], 80 + 24 * 24);
  const auto end = [&] { return Load<sle32>(AsBytes(pc.Read("HEAP")), 4).get(); };

  heap->Deallocate(chunks[24]);
  // Freeing the last chunk gives its space back to the file's end instead of leaving a gap.
  EXPECT_EQ(end(), 78 + 24 * 24);
  for (int i = 1; i <= 21; i += 2) heap->Deallocate(chunks[i]);
  EXPECT_EQ(end(), 78 + 24 * 24 + 68) << "the eleventh gap needs a second block";

  heap.emplace("HEAP", no_error);
  // Chunk 2 lies between the free chunks 1 and 3, so the three merge into 72 bytes, which hold a
  // request for 70 exactly.
  heap->Deallocate(chunks[2]);
  EXPECT_EQ(heap->Allocate(3 * 24 - 2), chunks[1]);
  for (int i = 5; i <= 21; i += 2) EXPECT_EQ(heap->Allocate(22), chunks[i]);
  EXPECT_EQ(end(), 78 + 24 * 24) << "the emptied block has left the ring";

  // A stop between the growth of the data and the write of the chunk leaves the end past the file.
  heap.reset();
  const std::string whole = pc.Read("HEAP");
  const int32_t past_the_file = whole.size() + 24;
  // One far past it is damaged, and the data end at the file's end.
  for (auto [data_end, next] : {std::pair{past_the_file, past_the_file + 2},
                                {0x3FFFFFF0, static_cast<int32_t>(whole.size()) + 2}}) {
    // Bytes 4 to 7 hold the end of the data. The first value is one chunk past the file and is
    // believed, so the next chunk starts 2 bytes after it; the other is replaced by the file's
    // length.
    pc.Write("HEAP", std::string(whole).replace(4, 4, AsText(BytesOf(le32(data_end)))));
    heap.emplace("HEAP", [](FileMgr::IoError) {});
    EXPECT_TRUE(heap->valid()) << data_end;
    EXPECT_EQ(heap->Allocate(22), next) << data_end;
    EXPECT_LT(pc.Read("HEAP").size(), 4096u) << data_end;
  }
}

TEST_F(Files, TheTransitFileIsCurrentAndMayBeDamaged) {
  Start();
  const EventId e = EventWith("");
  pc.Write(AttachName(e, 1), "one");
  pc.Write(AttachName(e, 2), "two");
  EXPECT_EQ(SubmitFtr(e, 1, 2, "A.TXT"), "C:\\TALVEX\\BOARD02\\A.TXT");
  // A.TXT is taken on board 2, so the second file gets another first letter.
  EXPECT_EQ(SubmitFtr(e, 2, 2, "A.TXT"), "C:\\TALVEX\\BOARD02\\B.TXT");

  const std::string sound = pc.Read("TALVEX.TRF");
  // The list runs from the newest record to the oldest: the root links to 0x172, or 370, where the
  // record of B.TXT starts behind its length, and that one links to 0x15A, or 346, the record of
  // A.TXT.
  EXPECT_EQ(sound.substr(78, 14), "\x0A\x01\x04\x05\0\0\0\0\0\0\x72\x01\0\0"s);
  EXPECT_EQ(sound.substr(368), "\x18\0B.TXT\0\0\0\0\0\0\0\0\2\1\0\2\0\x5A\x01\0\0"s);
  InitTransit();
  EXPECT_EQ(pc.Read(AttachName(e, 1)), "one");

  std::vector<std::string> damaged = {sound.substr(0, 40), sound.substr(0, 350), sound, sound};
  // Offset 364 holds the link of the older record, which now leads back to 370, the newer one.
  damaged[2].replace(364, 2, "\x72\x01");  // the list loops
  damaged[3].replace(8, 1, "\x45");        // another block size
  // The fixed seed gives the same 200 damaged files in each run, so a failure can be repeated.
  std::mt19937 random(1);
  for (int i = 0; i < 200; ++i) {
    std::string& file = damaged.emplace_back(sound);
    for (int hits = 0; hits < 12; ++hits)
      file[random() % file.size()] = random() % 3 ? random() : 10;
  }
  for (const std::string& file : damaged) {
    pc.Write("TALVEX.TRF", file);
    InitTransit();
    RecallTransitFiles([&](EventId recorded) { return recorded == e ? e : 0; });
    pc.Write(AttachName(e, 3), "three");
    ASSERT_TRUE(SubmitFtr(e, 3, 1, "C.TXT"));
    GiveUp(e, 3, false);
    // Whatever was damaged before, a new attachment has to make the trip to the board and back to
    // the mailbox.
    ASSERT_EQ(pc.Read(AttachNameOf(kServerMailbox, e, 3)), "three");
  }
}

TEST_F(Files, ADamagedFreeListKeepsTheFilesInTransit) {
  Start();
  const EventId e = EventWith("");
  const struct {
    const char* what;
    size_t offset;
    std::string bytes;
  } cases[] = {{"the first block's magic", 10, "\x35\x13"},
               {"the block size", 8, "\x45\0"},
               {"the data end", 4, "\xF0\xFF\xFF\x3F"}};
  // The damage is limited to the header and the first free-list block, so the records of the two
  // files further on are sound and must still be followed.
  for (const auto& c : cases) {
    pc.Write(AttachName(e, 1), "one");
    pc.Write(AttachName(e, 2), "two");
    ASSERT_TRUE(SubmitFtr(e, 1, 2, "A.TXT") && SubmitFtr(e, 2, 2, "B.TXT")) << c.what;
    pc.Write("TALVEX.TRF", pc.Read("TALVEX.TRF").replace(c.offset, c.bytes.size(), c.bytes));
    InitTransit();
    EXPECT_EQ(TransitName(e, 2), "C:\\TALVEX\\BOARD02\\B.TXT") << c.what;
    GiveUp(e, 2, false);
    // GiveUp with 2 brings back attachment 1 as well, so its number is the last one to return and
    // not a single choice.
    EXPECT_EQ(
        pc.Read(AttachNameOf(kServerMailbox, e, 1)) + pc.Read(AttachNameOf(kServerMailbox, e, 2)),
        "onetwo")
        << c.what;
    EXPECT_THAT(dos::FindFiles(BoardDir(2) + "\\*.*"), testing::IsEmpty()) << c.what;
  }
}

TEST(ControlFileLayout, PutsEachFieldWhereWorkstationsReadIt) {
  ControlFile header{};
  header.event_type = CasEventType::kReceive;
  header.transfer_type = TransferType::kFile;
  header.status = kStatusConversionFailed;
  header.time = 0x1234;
  header.date = 0x5678;
  header.ftr_count = 2;
  header.ftr_offset = 384;
  header.destination = "{ANN}";
  header.tag = "ZOR";
  header.total_pages = 0x01020304;
  header.cover_page = 2;
  header.board = 7;
  header.retries = 3;
  header.audit_number = 0x0A0B0C0D;
  header.owner = kServerMailbox;
  header.cover_status = 1;
  header.queue_option = 5;
  header.remote_csid = "CSID";
  header.to_name = "TO";
  header.from_name = "FROM";
  header.image_path = "*LOGO.PCX";
  const std::string_view bytes = AsText(BytesOf(header));
  // Numbers are stored low byte first, and most test values have a different byte in each place so
  // that a swap shows. The destination starts at 12 and the tag at 59, which leaves 47 bytes for
  // the number with its closing zero.
  for (auto [offset, expected] : {std::pair{0, "\1\2\x7E\xFD\x34\x12\x78\x56\2\0\x80\1{ANN}\0"s},
                                  {59, "ZOR\0"s},
                                  {127, "\4\3\2\1"s},
                                  {137, "\2"s},
                                  {196, "\7\3\x0D\x0C\x0B\x0A\0\0\x41\x1F"s},
                                  {216, "\1\5CSID\0"s},
                                  {239, "TO\0"s},
                                  {271, "FROM\0"s},
                                  {303, "*LOGO.PCX\0"s}}) {
    EXPECT_EQ(bytes.substr(offset, expected.size()), expected) << offset;
  }

  FTR ftr{};
  ftr.type = FileType::kPcl;
  ftr.text_size = 1;
  ftr.status = FtrStatus::kMoved;
  ftr.bytes_sent = 0x11223344;
  ftr.file_size = 0x55667788;
  ftr.pages_sent = 0x99AA;
  ftr.page_count = 0xBBCC;
  ftr.path = "A.PCL";
  EXPECT_EQ(AsText(BytesOf(ftr)).substr(0, 21),
            "\x10\1\2\x44\x33\x22\x11\x88\x77\x66\x55\xAA\x99\xCC\xBB"
            "A.PCL\0"s);
  // Attachment records are numbered from 1 and take 128 bytes each, so the second starts at 384 +
  // 128.
  EXPECT_EQ(FtrPosition(header, 2), 512u);
}

}  // namespace

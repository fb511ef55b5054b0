// A user with no rights goes for another user's events and for the server's own files.

#include <set>

#include "server/core/events/event_tables.h"
#include "tests/server/requests/request_test.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"

namespace fs = std::filesystem;

namespace {

// Put into the name, message, tag and contents of Ann's faxes, so that a search of an answer for
// this one text finds a leak from any of them.
const std::string kSecret = "Ann's secret";

class Intruder : public RequestTest {
 protected:
  // Ann gets an event in every state: logged, received, waiting, on a board and being uploaded.
  void StartWithAnn(std::string_view settings = {}) {
    Start(settings);
    ann_ = &Login("ANN");
    mallory_ = &Login("MALLORY");
    Fax fax = Later({{.contents = kSecret}});
    fax.to_name = fax.message = fax.tag = kSecret;
    Queued(*ann_, fax);
    Delivered(*ann_, *ann_, "ANN", fax.attachments);
    PlaceCall(Line("101"), "call", "kind=fax\naddressee=ANN\n", {TiffFile({TestPage(1)})});
    RunFor(30s);
    ASSERT_EQ(ann_->List(kReceiveQueue).size(), 2u);

    // Without a date and time the fax is due at once. The clock is stopped as soon as a board has
    // it.
    fax.date = fax.time = 0;
    fax.cover_page = true;
    const EventId sending = Queued(*ann_, fax);
    ASSERT_TRUE(RunUntil([&] { return OnBoard(sending); }));
    // This event gets a file but is never committed, so it stays an unfinished upload.
    ann_->NewEvent();
    ann_->Upload(kSecret);
  }

  // Every file of drive C, by its DOS path.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(pc.root() / "C")) {
      // LIB/A.TXT below the host directory C becomes C:\LIB\A.TXT.
      std::string path = "C:/" + entry.path().lexically_relative(pc.root() / "C").string();
      std::ranges::replace(path, '/', '\\');
      if (entry.is_regular_file()) files.insert(path);
    }
    return files;
  }

  // The server's tables of her events, and their files.
  std::string AnnsEvents() {
    // Table entries and file contents go into one string, so a single comparison before and after
    // shows a change in any of them. The board directories are included for the event that is
    // being sent.
    std::string state;
    for (EventId e = 1; e <= HighestEvent; ++e) {
      if (!EventExists(e) || EvOwner[e] != ann_->Mailbox()) continue;
      state += testing::PrintToString(std::tuple{e, EvType[e], EvFlagsA[e], EvFlagsB[e],
                                                 EvFlagsC[e], EvChain[e], EvDate[e], EvTime[e]});
    }
    for (const std::string& directory : {MailboxDir(ann_->Mailbox()), BoardDir(1), BoardDir(2)}) {
      for (const std::string& name : dos::FindFiles(directory + "\\*.*")) {
        state += name + pc.Read(directory + "\\" + name);
      }
    }
    return state;
  }

  // Tries the DOS call and the CAS call, and counts the file as opened if either succeeds.
  bool Opens(const std::string& name) {
    const Answer by_dos = mallory_->Dos(DosCall::kOpen, 0, {}, AsBytes(name));
    const Answer by_cas = mallory_->Call(Cas::kOpenByPath, {}, AsBytes(name));
    // Lets go of what was opened. Otherwise the handles would run out after many names, and that
    // failure would pass for a refusal.
    mallory_->Dos(DosCall::kEndProgram);
    return by_dos.packet_class == kCarryClear || by_cas.ax == kDone;
  }

  TestUser* ann_ = nullptr;
  TestUser* mallory_ = nullptr;
};

TEST_F(Intruder, NoCallShowsOrChangesAnEventInAnyState) {
  StartWithAnn("rem=0\nlog=0");
  const std::string before = AnnsEvents();
  const EventId events = HighestEvent;
  // Queued made event 1, Delivered 2 for the sender and 3 for the receiver, the telephone call 4,
  // the send on the board 5 and the unfinished upload 6.
  ASSERT_EQ(events, 6);
  // The clock stands still while packets come, so the board keeps its event.
  for (int function = 0; function <= static_cast<int>(Cas::kWideProfileByMailbox); ++function) {
    for (EventId e = 1; e <= events; ++e) {
      for (const auto& [cx, dx] :
           {std::pair<uint16_t, uint16_t>{0, 0}, {1, 1}, {2, 2}, {0x0101, 0xFF}, {0x4001, 0x1FF}}) {
        // Even events are asked for through 203 and odd ones through 204, so both boards get
        // calls.
        const uint8_t board = 203 + e % 2;
        const Answer answer = mallory_->Call(Cas(function), {e, cx, dx}, {}, board);
        ASSERT_THAT(std::string(AsText(answer.data)), Not(HasSubstr(kSecret))) << function;
        // An open that succeeds is a failure in itself, even though its answer does not carry the
        // secret.
        ASSERT_FALSE(Cas(function) == Cas::kOpenFile && answer.ax == kDone) << e;
      }
    }
  }
  // A forward would give Mallory her own copy of the files, so it has to be denied for each state,
  // the unfinished upload included.
  for (EventId e = 1; e <= events; ++e) {
    EXPECT_EQ(mallory_->Forward(e, {"{MALLORY}"}), kDenied) << e;
  }
  EXPECT_EQ(AnnsEvents(), before);
}

TEST_F(Intruder, OpensOnlyTheShippedFilesOfTheDefaultLibrary) {
  pc.Write("TALVEX.TSK", "aus=BOB;his password;0\r\n");
  const std::set<std::string> shipped = Files();
  fs::create_directory(pc.Host("ARCHIVE"));
  pc.Write("PRINTED.PCL", "");
  StartWithAnn("lse=2\narc=C:\\TALVEX\\ARCHIVE\narp=1\nart=3\nprs=3\nprf=PRINTED.PCL");
  // Makes sure that the refusals below mean something: the print file has been written, and Opens
  // does succeed for a file that is open to everyone.
  ASSERT_TRUE(!pc.Read("PRINTED.PCL").empty() && Opens("TALVEX.HLP"));

  for (const std::string& path : Files()) {
    if (shipped.contains(path) && !path.ends_with(".CFG")) continue;
    // Another spelling of the same path: C:\TALVEX\TALVEX.CFG becomes /talvex/talvex.cfg with a
    // dot and a space behind it. The third spelling climbs out of DB to the root and down again.
    std::string sly = path.substr(2) + ". ";
    std::ranges::transform(sly, sly.begin(), [](char c) { return c == '\\' ? '/' : tolower(c); });
    for (const std::string& name : {path, sly, "DB\\..\\.." + path.substr(2)}) {
      EXPECT_FALSE(Opens(name)) << name;
    }
  }
}

TEST_F(Intruder, ALibraryNameCannotSmuggleAnImageOntoTheCoverPage) {
  Start();
  Queued(Login("ANN"), Later({{FileType::kPcx, PcxFile(TestPage(9, 400))}}));
  TestUser& mallory = Login("MALLORY");
  // Both lead to the same file, and the second has a mark around Ann's image on the way.
  for (const std::string image :
       {"*TALVEX.HLP", "*@/@/GRP00/USR00001/QRX0001H.001@/../../../../../TALVEX.HLP"}) {
    const EventId e = mallory.NewEvent();
    const std::string control_file =
        workstation::MakeControlFile({.destination = "777", .cover_page = true});
    // Replaces just as many bytes as the name has, so the control file keeps its length and the
    // fields behind keep their places.
    mallory.Upload(std::string(control_file).replace(303, image.size(), image));
    ASSERT_EQ(mallory.Commit(), e);
    // Each fax is sent before the next is made, so calls[0] has the plain name and calls[1] the
    // one with the marks.
    ASSERT_EQ(RunUntilEnded(e), 0);
  }
  const auto calls = Calls("777");
  ASSERT_EQ(calls.size(), 2u);
  // The two pages differ in the time that they show, and no more.
  EXPECT_NEAR(CountInk(CallPages(calls[1]).at(0)), CountInk(CallPages(calls[0]).at(0)), 500);
}

}  // namespace

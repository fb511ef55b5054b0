// The board driver without a server: requests in, the line and the queue file out.
#include "platform/gfax/driver.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "platform/gfax/queue_file.h"
#include "platform/imaging/tiff.h"
#include "platform/pc/faults.h"
#include "platform/pc/poll.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"
#include "tests/support/test_pc.h"

namespace gfax {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kQueue[] = "C:\\GFAX\\GFAX.$QU";
// Send puts this in the result if the list of sent calls stays empty. It is one less than 65535,
// the highest code that a scripted answer gives below.
constexpr int kNoOutcome = 0xFFFE;

// A struct apart from the fixture, so that a test can make a fresh PC for each round of a loop and
// hand it to functions.
struct Bench {
  Bench() {
    pc::UseVirtualClock({2003, 6, 2}, {10, 0, 0});
    pc.Write("C:\\GFAX\\GFAX.$DC", "");
  }

  // Goes through the pipe as a client would. The answer is read over the request, so the returned
  // value holds both the result and whatever else came back. The copy does not check for room:
  // `data` has to fit into Request::data.
  static Request Ask(int board, Function function, uint16_t value = 0, ConstBytes data = {}) {
    EXPECT_TRUE(Installed(kMultiplexId));
    Request request{};
    request.function = function;
    request.channel = board;
    request.parameter2 = value;
    std::ranges::copy(data, request.data);
    PipeHandle pipe;
    size_t count;
    OpenPipe(kPipeName, pipe);
    WritePipe(pipe, BytesOf(request));
    ReadPipe(pipe, BytesOf(request), count);
    ClosePipe(pipe);
    return request;
  }
  static uint16_t Submit(const QueueRecord& record, int board = 1) {
    return Ask(board, kSubmitRecord, 1, BytesOf(record)).result;
  }
  static QueueRecord Fax(std::string_view document, std::string_view number = "555") {
    QueueRecord record = NewRecord();
    record.type = kSendRecord;
    record.destination = number;
    record.document = document;
    return record;
  }
  static std::vector<QueueRecord> Records(List list) { return QueueFile(kQueue).Records(list); }

  // Sends it, and takes its outcome from the list.
  static QueueRecord Send(QueueRecord record) {
    EXPECT_EQ(Submit(record), 0);
    // Waits for board 1 in steps of one virtual second. The limit ends the wait for a call that
    // would never finish.
    for (int i = 0; i < 1000 && !IsIdlePhase(StatusMemory()[1].phase); ++i) gfax::Run(1s);
    const std::vector<QueueRecord> outcomes = Records(kSentList);
    if (outcomes.empty()) return record.result = kNoOutcome, record;
    // Taken off the list, so that the next Send finds its own outcome at index 0.
    QueueFile(kQueue).Remove(outcomes[0]);
    return outcomes[0];
  }

  fs::path Line(const std::string& number = "555") const { return pc.root() / "LINE" / number; }
  fs::path LastCall() const {
    // NamesIn also lists names that begin with a dot. On an empty line "none" gives a path without
    // a call, where back() would have no element to return.
    const std::vector<std::string> names = NamesIn(Line());
    return Line() / (names.empty() ? "none" : names.back());
  }
  std::vector<Bitmap> PagesOf(std::string_view text, const std::string& options) {
    pc.Write("TEXT", text);
    EXPECT_EQ(Send(Fax("TEXT" + options)).result, 0);
    return CallPages(LastCall());
  }

  TestPc pc;
};
class Driver : public testing::Test, public Bench {};

// The smallest rectangle that holds all the ink.
PixelRect Extent(const Bitmap& page) {
  // Starts inside out, so that the first black pixel sets all four sides. A blank page leaves it
  // that way, with right below left. Right and bottom lie one past the ink.
  PixelRect ink{page.width(), page.height(), 0, 0};
  for (int y = 0; y < page.height(); ++y) {
    for (int x = FindPixel(page.Row(y), 0, true); x < page.width(); ++x) {
      if (!page.Get(x, y)) continue;
      // Rows are visited downwards, so the current one is always the lowest so far and needs no
      // max.
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), y + 1};
    }
  }
  return ink;
}

TEST_F(Driver, SendsEveryKindOfImagePixelForPixel) {
  const Bitmap narrow = TestPage(5, 30, 301);
  // The list names only 0005H001.002, and 0005H002.002 has to follow as its next page. The number
  // after the H counts pages, and the extension tells attachments apart.
  pc.Write("0005H001.002", TiffFile({TestPage(1)}));
  pc.Write("0005H002.002", TiffFile({TestPage(2)}));
  pc.Write("0005H003.001", TiffFile({TestPage(9)}));  // of another attachment
  pc.Write("FAX1.TIF", TiffFile({TestPage(3), TestPage(4)}, {.fine = false, .big_endian = true}));
  // An ordinary name that ends in a digit starts no such series: this page must not be sent after
  // FAX1.TIF.
  pc.Write("FAX2.TIF", TiffFile({TestPage(9)}));
  pc.Write("A.PCX", PcxFile(narrow));
  pc.Write("LIST", "0005H001.002\r\nFAX1.TIF\r\nA.PCX\r\n");
  pc.Write("PHONE", "9,W(55)");
  QueueRecord fax = Fax("LIST", "@PHONE");
  fax.document_is_list = 1;
  // The line break has to become a space, since call.txt keeps one field to a line.
  fax.csid = "HEAD\nOFFICE";
  fax.ticket = 77;
  fax.options = kWithNsf;
  // Exactly 28 bytes, the length to which a longer addressee is cut on receipt, so a field filled
  // to its last byte must arrive whole.
  FillField(fax.nsf_addressee, "A NAME OF TWENTY-EIGHT BYTES");

  const QueueRecord outcome = Send(fax);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.pages_sent, 5);
  EXPECT_EQ(outcome.connect_seconds, 1);
  EXPECT_EQ(outcome.ticket, 77u);
  ASSERT_EQ(NamesIn(Line("955")).size(), 1u);
  const fs::path call = Line("955") / NamesIn(Line("955"))[0];
  EXPECT_EQ(ReadHostFile(call / "call.txt"),
            "kind=fax\ncsid=HEAD OFFICE\naddressee=A NAME OF TWENTY-EIGHT BYTES\n");
  // A picture narrower than the 1728 pixels of a fax line is placed at the left and filled up on
  // the right.
  Bitmap widened(1728, 30);
  widened.Draw(narrow, 0, 0);
  EXPECT_THAT(CallPages(call),
              ElementsAre(TestPage(1), TestPage(2), TestPage(3), TestPage(4), widened));
  // Page 3 comes from the TIFF written with fine = false. The pixels alone would not show whether
  // its resolution was kept.
  for (const auto& [name, fine] : {std::pair{"002.tif", true}, {"003.tif", false}}) {
    const std::string file = ReadHostFile(call / name);
    TiffReader reader(ByteReader::FromMemory(AsBytes(file)));
    reader.NextPage();
    EXPECT_EQ(reader.page().fine, fine) << name;
  }
}

TEST_F(Driver, SetsTextInColumnsLinesAndPages) {
  const auto lines = [](int count) {
    std::string text;
    while (count-- > 0) text += "x\r\n";
    return text;
  };
  // A page holds 66 lines. A form feed right after a full page adds no blank one, and neither does
  // one with nothing but a line end behind it. Ctrl-Z, 032 in octal, ends the text, so the b after
  // it is not sent. An empty text is still one page.
  const std::pair<std::string, size_t> page_counts[] = {
      {"", 1},           {lines(66) + "\f", 1}, {lines(67), 2},
      {"a\fb\f\r\n", 2}, {"a\032\fb", 1},       {lines(66) + "\fb", 2},
  };
  for (const auto& [text, count] : page_counts) EXPECT_EQ(PagesOf(text, "").size(), count) << text;

  struct Case {
    int letters;
    const char* options;
    int rows, lines;
  };
  // 80 letters fill a line, or 132 with -CW12, and one more wraps. -VR1 doubles the rows of the
  // page from 1078 to 2156.
  for (const Case& c : {Case{80, " -VR1", 2156, 1},
                        {81, " -VR1", 2156, 2},
                        {80, "", 1078, 1},
                        {132, " -VR1 -CW12", 2156, 1},
                        {133, " -CW12", 1078, 2}}) {
    const Bitmap page = PagesOf(std::string(c.letters, 'H'), c.options).at(0);
    const PixelRect ink = Extent(page);
    EXPECT_EQ(page.height(), c.rows);
    // 80 and 132 letters have to span the same width, so the letters get narrower with -CW12.
    EXPECT_NEAR(ink.right - ink.left, 1590, 15) << c.letters << c.options;
    // Ink height in units of a line, a 66th of the page. One row of letters is lower than a line
    // and gives 0 + 1. Two rows span more than one line and less than two, which gives 1 + 1.
    EXPECT_EQ((ink.bottom - ink.top) * 66 / c.rows + 1, c.lines) << c.letters << c.options;
  }

  // The tab stops are eight columns apart: a is in column 0, so b goes to column 8.
  EXPECT_EQ(PagesOf("a\tb", ""), PagesOf("a       b", ""));
  const std::string long_word(75, 'a');
  // 75 letters, a space and "wrapped" make 83, more than the 80 that fit. The line breaks at the
  // space, which is not carried over to the next one.
  EXPECT_EQ(PagesOf(long_word + " wrapped", ""), PagesOf(long_word + "\nwrapped", ""));
}

TEST_F(Driver, OnlyACoverPageIncludesImages) {
  const Bitmap logo = TestPage(1, 20);
  pc.Write("LOGO.TIF", TiffFile({logo}, {.fine = false}));
  // The same text serves as cover and as document. On the cover a missing image is passed over and
  // the logo is drawn; in the document both markers stay plain letters.
  const std::string text = "@/MISSING.TIF@/\r\n@/LOGO.TIF@/\r\n";
  pc.Write("COVER", text);
  pc.Write("TEXT", text);
  QueueRecord fax = Fax("TEXT -VR1");
  fax.options = kWithCoverPage;
  fax.cover.path = "COVER -VR1";
  ASSERT_EQ(Send(fax).result, 0);

  const std::vector<Bitmap> pages = CallPages(LastCall());
  ASSERT_EQ(pages.size(), 2u);
  Bitmap cover(1728, 2156);
  // The logo has normal resolution and the cover is fine, so each row of the logo appears twice to
  // keep its height.
  cover.Draw(WithRowsDoubled(logo), 0, 22);
  EXPECT_EQ(pages[0], cover);
  // The longer marker has 15 letters, so text ends before 64 + 15 * 20 = 364. The logo would reach
  // further right.
  EXPECT_LT(Extent(pages[1]).right, 64 + 15 * 20);
}

TEST_F(Driver, TransfersFilesByteForByte) {
  std::string large(600'000, '\0');
  // A period of 251 does not divide the usual block sizes, so a block that is lost, repeated or
  // swapped changes the contents.
  for (size_t i = 0; i < large.size(); ++i) large[i] = i % 251;
  pc.Write("LARGE", large);
  pc.Write("EMPTY", "");
  pc.Write("LIST", "LARGE\r\nEMPTY\r\n");
  QueueRecord transfer = Fax("LIST", "102");
  transfer.file_transfer = 1;
  transfer.document_is_list = 1;
  transfer.nsf_addressee = "NOT SENT";
  // For a transfer the files are counted as pages, and the empty one counts too.
  EXPECT_EQ(Send(transfer).pages_sent, 2);
  const fs::path call = Line("102") / NamesIn(Line("102")).at(0);
  EXPECT_THAT(NamesIn(call), ElementsAre("001.bin", "002.bin", "call.txt"));
  EXPECT_EQ(ReadHostFile(call / "call.txt"), "kind=file\ncsid=\n");

  // The transfer went to 102, the number that board 2 answers, so what was sent above is now
  // received.
  Ask(2, kSetAnswerMode, kAnswer);
  gfax::Run(2s);
  const QueueRecord received = Records(kReceivedList).at(0);
  EXPECT_EQ(received.channel, 2);
  EXPECT_EQ(received.pages_received, 2);
  const std::string list = pc.Read(received.received.path.view());
  const std::vector<std::string_view> words = Tokens(list, kWhiteSpace);
  // The list has two words for each file, the first of them its path. Hence the files are words 0
  // and 2.
  ASSERT_EQ(words.size(), 4u);
  // Compared inside EXPECT_TRUE, so that a failure does not print 600,000 bytes.
  EXPECT_TRUE(pc.Read(words[0]) == large);
  EXPECT_TRUE(pc.Has(words[2]));
}

TEST_F(Driver, ADocumentThatCannotBeSentWholeFailsTheCall) {
  const std::string tiff = TiffFile({TestPage(1)});
  const std::string pcx = PcxFile(TestPage(1));
  // Page 2 of this series is absent while page 3 exists. Sending page 1 alone would drop a page
  // unnoticed, so the call fails with kDocumentMissing.
  pc.Write("0001H001.001", tiff);
  pc.Write("0001H003.001", tiff);
  pc.Write("CUT.TIF", tiff.substr(0, tiff.size() / 2));
  pc.Write("CUT.PCX", pcx.substr(0, pcx.size() / 2));
  pc.Write("FAX.DCX", DcxFile({TestPage(1)}));
  // The last case is wrong twice: its number has no digit and its document is cut. The number
  // decides the result.
  const std::pair<QueueRecord, CallResult> cases[] = {
      {Fax("MISSING"), kDocumentMissing},    {Fax("0001H001.001"), kDocumentMissing},
      {Fax("CUT.TIF"), kDocumentUnreadable}, {Fax("CUT.PCX"), kDocumentUnreadable},
      {Fax("FAX.DCX"), kDocumentUnreadable}, {Fax(""), kNothingToSend},
      {Fax("CUT.TIF", "../*#"), kNoNumber},
  };
  for (const auto& [fax, result] : cases)
    EXPECT_EQ(Send(fax).result, result) << fax.document.view();
  // None of the failed calls may leave anything on the line, not even under a hidden name.
  EXPECT_THAT(NamesIn(Line()), IsEmpty());
}

TEST_F(Driver, EachCallUsesUpALineOfTheScript) {
  pc.Write("TEXT", "x");
  // Line ends of both kinds and a last line without one. 65536 does not fit into the 16 bits of a
  // result and is held at 65535.
  WriteHostFile(Line() / "answer", "busy\r\nno-answer\nbroken\nvoice\ncode 4711\ncode 65536\nhang");
  for (int result : {3601, 3602, 3603, 3604, 4711, 65535, kNoOutcome}) {
    EXPECT_EQ(Send(Fax("TEXT")).result, result);
    EXPECT_THAT(NamesIn(Line()), ElementsAre("answer"));
  }
  // The seven lines are used up, so this call goes through and lies beside the answer file.
  EXPECT_EQ(Send(Fax("TEXT")).result, 0);
  EXPECT_EQ(NamesIn(Line()).size(), 2u);
}

TEST_F(Driver, StatusFollowsACallAndAnAbortLeavesNothing) {
  pc.Write("TEXT", "1\f2\f3\f4");
  ASSERT_EQ(Submit(Fax("TEXT -VR1")), 0);
  // Each refusal has its own reason: board 1 is busy, 33 is past the last board, and an all-zero
  // record is no valid one even for a free board.
  EXPECT_EQ(Submit(Fax("TEXT")), kChannelOccupied);
  EXPECT_EQ(Submit(Fax("TEXT"), 33), kNoSuchChannel);
  EXPECT_EQ(Submit(QueueRecord{}, 2), kBadRecord);

  const StatusMem& status = StatusMemory()[1];
  const uint32_t counter = status.page_counter;
  EXPECT_FALSE(IsIdlePhase(status.phase));
  gfax::Run(700ms);
  EXPECT_EQ(status.flags, 0x0840);
  // The counter runs down, so the earlier value comes first: two of the four pages are done after
  // 700 ms.
  EXPECT_EQ(counter - status.page_counter, 2u);
  // Until it is complete, a call has a name with a dot in front, which a receiver passes over.
  EXPECT_THAT(NamesIn(Line()), ElementsAre(testing::StartsWith(".")));

  Ask(1, kAbortCall);
  // The abort takes effect in the next run and needs no time to pass.
  gfax::Run();
  EXPECT_TRUE(IsIdlePhase(status.phase));
  EXPECT_EQ(Records(kSentList).at(0).result, kCallAborted);
  EXPECT_THAT(NamesIn(Line()), IsEmpty());
}

TEST_F(Driver, AllBoardsSendAtOnceAndThenLetTheServerSleep) {
  pc.Write("PAGE", TiffFile({TestPage(1)}));
  for (int board = 1; board <= 32; ++board) Submit(Fax("PAGE"), board);
  // Calls made one after another would need far longer than this. The 32 calls go to one number in
  // the same moment, so each must also find a name of its own.
  gfax::Run(450ms);
  EXPECT_EQ(Records(kSentList).size(), 32u);
  EXPECT_EQ(NamesIn(Line()).size(), 32u);

  // Installed only after the last call is done. From here on any file operation fails the test,
  // even a mere look for new calls.
  pc::FileHook = [](pc::FileOp, std::string_view path) {
    ADD_FAILURE() << "an idle driver touched " << path;
    return pc::Fault::kNone;
  };
  gfax::Run(1s);
  EXPECT_FALSE(pc::Poll(1h));
}

TEST_F(Driver, AnswersItsOwnNumberInNameOrder) {
  // Longer than the fields that receive it. The call must still succeed, with the text cut.
  const std::string long_name(40, 'N');
  // Placed in the order b, a, c, so that taking the calls as they were made would show.
  PlaceCall(Line("101"), "b", "kind=fax\r\ncsid=" + long_name + "\r\naddressee=" + long_name,
            {"b"});
  PlaceCall(Line("101"), "a", "csid=FIRST\n", {"a1", "a2"});
  PlaceCall(Line("101"), "c", "", {"c1"});
  pc.Write("SECRET", "secret");
  // Neither the link nor the pipe below may be taken as a page. The link leads out of the call,
  // and opening a pipe that has no writer would block. That leaves c1 and c4: two pages, but a
  // broken call.
  fs::create_symlink(pc.Host("SECRET"), Line("101") / "c/002.tif");
  mkfifo((Line("101") / "c/003.tif").c_str(), 0600);
  WriteHostFile(Line("101") / "c/004.tif", "c4");
  WriteHostFile(Line("101") / ".unfinished/001.tif", "");
  PlaceCall(Line("102"), "other", "", {"x"});
  Ask(1, kSetAnswerMode, kDoNotAnswer);
  // Time enough to answer, so an empty list shows that the mode is respected.
  gfax::Run(5s);
  EXPECT_THAT(Records(kReceivedList), IsEmpty());

  Ask(1, kSetAnswerMode, kAnswer);
  gfax::Run(5s);
  const std::vector<QueueRecord> calls = Records(kReceivedList);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].remote_csid.view(), "FIRST");
  EXPECT_EQ(calls[0].pages_received, 2);
  EXPECT_EQ(calls[0].has_remote_nsf, 0);
  EXPECT_EQ(calls[1].remote_signature.view(), "QRX");
  EXPECT_EQ(calls[1].remote_addressee.view(), long_name.substr(0, 28));
  EXPECT_EQ(calls[1].result, 0);
  EXPECT_EQ(pc.Read(calls[1].received.path.view()), "b");
  EXPECT_EQ(calls[2].pages_received, 2);
  EXPECT_EQ(calls[2].result, kCallBroken);
  // The broken call is gone from the line as well, or it would be answered again and again. The
  // unfinished one stays for its sender to complete.
  EXPECT_THAT(NamesIn(Line("101")), ElementsAre(".unfinished"));
  // Board 2 was not told to answer, so its call is left alone.
  EXPECT_THAT(NamesIn(Line("102")), ElementsAre("other"));
}

TEST_F(Driver, CallsWaitOnTheLineInOrderWhileTheQueueFileIsLocked) {
  for (const char* name : {"a", "b", "c"})
    PlaceCall(Line("101"), name, std::string("csid=") + name, {""});
  Ask(1, kSetAnswerMode, kAnswer);
  {
    // Stays open to the end of the block. Meanwhile the driver may neither lose a call nor let a
    // later one overtake it.
    const QueueFile locked(kQueue);
    gfax::Run(1500ms);
  }
  gfax::Run(5s);
  std::string order;
  for (const QueueRecord& call : Records(kReceivedList)) order += call.remote_csid.view();
  EXPECT_EQ(order, "abc");
}

TEST(DriverQueue, KeepsEveryCallThatItTookWhateverBecomesOfItsQueueFile) {
  // Seeded with a fixed number, so the same bytes come in every run.
  const std::string garbage = [] {
    std::mt19937 random(1);
    std::string bytes(5000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }();
  // The header has 78 bytes and a record 516. "cut" therefore keeps one whole record and 100 bytes
  // of the second, and "replaced" keeps a header that still speaks of three records.
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> damage;  // nothing: deleted
  } cases[] = {
      {"deleted", nullptr},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"cut", [](const std::string& file) { return file.substr(0, 78 + 516 + 100); }},
      {"replaced", [](const std::string& file) { return file.substr(0, 78); }},
      {"garbled", [&](const std::string&) { return garbage; }},
      {"all FFh", [](const std::string& file) { return std::string(file.size(), '\xFF'); }},
      {"grown by 20 MB", [](const std::string& file) { return file + std::string(20 << 20, 'x'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench;
    // Runs in a child process, so that nothing the driver holds in memory outlives it. The second
    // child has only the files to go by.
    ASSERT_EQ(InChildProcess([&] {
                for (const char* name : {"a", "b", "c"})
                  PlaceCall(bench.Line("101"), name, std::string("csid=") + name, {name});
                bench.Ask(1, kSetAnswerMode, kAnswer);
                gfax::Run(5s);
                ASSERT_EQ(bench.Records(kReceivedList).size(), 3u);
              }),
              0);
    // The calls can no longer be fetched from the line, so whatever the queue file loses must come
    // back from what the driver stored elsewhere.
    EXPECT_THAT(NamesIn(bench.Line("101")), IsEmpty());
    if (c.damage) {
      bench.pc.Write(kQueue, c.damage(bench.pc.Read(kQueue)));
    } else {
      fs::remove(bench.pc.Host(kQueue));
    }

    ASSERT_EQ(
        InChildProcess([&] {
          ASSERT_TRUE(Installed(kMultiplexId));
          gfax::Run(2s);
          std::vector<std::string> calls;  // the csid and the page, of each
          for (const QueueRecord& call : bench.Records(kReceivedList)) {
            calls.push_back(call.remote_csid.str() + bench.pc.Read(call.received.path.view()));
          }
          // Only the set of calls is promised after damage, not their order. Each must appear once
          // and with its own page.
          EXPECT_THAT(calls, testing::UnorderedElementsAre("aa", "bb", "cc"));
        }),
        0);
  }
}

// The parameter is the fault; kNone stops the process dead instead.
class InterruptedDriver : public testing::TestWithParam<pc::Fault> {
 protected:
  using Action = std::function<void(Bench&)>;
  static bool Stops() { return GetParam() == pc::Fault::kNone; }

  // Interrupts `work` at each change to a file in turn. After a stop, a new process does `check`.
  static void AtEveryFileOperation(const Action& prepare, const Action& work, const Action& check) {
    // The exit code that says the step was reached. 0 means that the work was over before it,
    // which ends the loop.
    constexpr int kReached = 9;
    int step = 0;
    for (int outcome = kReached; outcome == kReached; ++step) {
      SCOPED_TRACE(step);
      Bench bench;
      prepare(bench);
      outcome = InChildProcess([&] {
        int count = 0;
        pc::FileHook = [&](pc::FileOp op, std::string_view) {
          // Only operations that change the disk are counted: for the others the first condition
          // already returns, and count stays as it is.
          if (!pc::ChangesDisk(op) || count++ != step) return pc::Fault::kNone;
          // Leaves without running destructors, as a process that is killed would.
          if (Stops()) _exit(kReached);
          return GetParam();
        };
        work(bench);
        // Reached after an injected error, or when there was no such step. The driver then gets 40
        // undisturbed seconds to recover before the check.
        pc::FileHook = nullptr;
        gfax::Run(40s);
        check(bench);
        // A failed check must not pass for a step that went well, so this code is given only
        // without failures.
        if (count > step && !HasFailure()) _exit(kReached);
      });
      ASSERT_THAT(outcome, testing::AnyOf(0, kReached));
      if (Stops()) {
        ASSERT_EQ(InChildProcess([&] { check(bench); }), 0);
      }
    }
    // A hook that is never called would end the loop after one round and prove nothing. This
    // demands a real number of steps.
    EXPECT_GT(step, 15);
  }
};
INSTANTIATE_TEST_SUITE_P(, InterruptedDriver,
                         testing::Values(pc::Fault::kNone, pc::Fault::kIoError,
                                         pc::Fault::kDiskFull));

TEST_P(InterruptedDriver, TakesACallExactlyOnce) {
  const auto answer = [](Bench& bench) {
    bench.Ask(1, kSetAnswerMode, kAnswer);
    gfax::Run(5s);
  };
  // Answers again before it looks. After a stop this resumes the work, and after a finished call
  // it must not produce a second one.
  const auto check = [&](Bench& bench) {
    answer(bench);
    const std::vector<QueueRecord> calls = bench.Records(kReceivedList);
    ASSERT_EQ(calls.size(), 1u);
    const fs::path first = bench.pc.Host(calls[0].received.path.view());
    std::vector<std::string> stored = NamesIn(first.parent_path());
    // The .REC files lie in the same directory as the pages and are not part of the document.
    std::erase_if(stored, [](const std::string& name) { return name.ends_with(".REC"); });
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(ReadHostFile(first) + ReadHostFile(first.parent_path() / stored[1]), "onetwo");
    // No call may be left halfway, answered but not yet in the received list.
    EXPECT_THAT(bench.Records(kAnsweredList), IsEmpty());
    // What could not be removed is hidden, and no call any more.
    EXPECT_LE(NamesIn(bench.Line("101")).size(), Stops() ? 0u : 1u);
    // If the plain name survived, the call would be answered once more.
    EXPECT_FALSE(fs::exists(bench.Line("101") / "call"));
  };
  const auto call = [](Bench& bench) { PlaceCall(bench.Line("101"), "call", "", {"one", "two"}); };
  AtEveryFileOperation(call, answer, check);
}

TEST_P(InterruptedDriver, ReportsSuccessOnlyForAWholeCall) {
  const auto send = [](Bench& bench) {
    bench.Submit(bench.Fax("FAX.TIF"));
    gfax::Run(5s);
  };
  const auto check = [](Bench& bench) {
    ASSERT_TRUE(Installed(kMultiplexId));
    const std::vector<std::string> calls = NamesIn(bench.Line());
    // Hidden names are listed too, so the remains of a half-sent call would be read as a call here
    // and fail the comparison of pages.
    ASSERT_LE(calls.size(), 1u);
    if (!calls.empty()) {
      EXPECT_THAT(CallPages(bench.LastCall()), ElementsAre(TestPage(1, 4), TestPage(2, 4)));
    }
    const std::vector<QueueRecord> outcomes = bench.Records(kSentList);
    // A stop can come before the request was recorded, and only then may there be no outcome.
    EXPECT_TRUE(!outcomes.empty() || Stops());
    for (const QueueRecord& outcome : outcomes) {
      // The outcome has to match the line both ways: no success without a call, and no fault
      // reported for a call that arrived.
      EXPECT_EQ(outcome.result, calls.empty() ? kLineFault : kCallDone);
    }
  };
  const std::string fax = TiffFile({TestPage(1, 4), TestPage(2, 4)});
  AtEveryFileOperation([&](Bench& bench) { bench.pc.Write("FAX.TIF", fax); }, send, check);
}

}  // namespace
}  // namespace gfax

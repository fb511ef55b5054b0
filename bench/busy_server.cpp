// A call's round trip while the PCL converter, both image converters and the printer are at work.

#include <algorithm>
#include <array>

#include "base/format.h"
#include "bench/compare.h"
#include "bench/networks.h"
#include "tests/support/fax_images.h"
#include "tests/support/print_jobs.h"
#include "tests/support/server_process.h"
#include "tests/support/telephone_line.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using workstation::Attachment;

constexpr int kSamplePages = 20;
// Each engine gets enough to outlast the measurement.
constexpr int kPclCopies = 48, kPclAttachments = 6;
constexpr int kImageCopies = 48;
constexpr int kPrintCopies = 3;

// The calls are made in stretches. One counts only if every engine has got further during it.
constexpr int kCallsPerStretch = 1000;
constexpr int kMostStretchesLost = 10;

template <typename Sequence>
Sequence Repeated(const Sequence& items, int copies) {
  Sequence all;
  for (int n = 0; n < copies; ++n) all.insert(all.end(), items.begin(), items.end());
  return all;
}

// Pages of text, in the form that each engine takes.
struct Documents {
  explicit Documents(const SampleDocument& sample)
      : pcl(Repeated(sample.Printed("lj4"), kPclCopies)) {
    const std::vector<Bitmap> pages = sample.FaxPages();
    Require(pages.size() == kSamplePages, "making the sample document");
    dcx = DcxFile(pages);
    for (const Bitmap& page : pages) call.push_back(TiffFile({page}));
    call = Repeated(call, kImageCopies);
  }

  std::string pcl, dcx;
  std::vector<std::string> call;
};

// Of the files in a directory whose names end so.
uintmax_t BytesIn(const fs::path& directory, std::string_view suffix = "") {
  uintmax_t bytes = 0;
  for (const std::string& name : NamesIn(directory)) {
    std::error_code gone;
    const uintmax_t size = name.ends_with(suffix) ? fs::file_size(directory / name, gone) : 0;
    if (!gone) bytes += size;
  }
  return bytes;
}

// Each engine works for a mailbox of its own, so its progress shows from outside.
class BusyServer {
 public:
  BusyServer(const Server& server, const Documents& documents) {
    pc_.InstallServer("dog=0\ncon=255");  // the PCL job never stands aside for the network
    process_.emplace(pc_, server.program, std::vector<std::string>{},
                     std::vector<std::string>{"TALVEX_PAGE_MS=0"});
    Require(process_->WaitUntilReady(), "the server's start");
    Station pcl(server, "PCL"), images(server, "IMAGES"), printing(server, "PRINTING");
    Upload(printing, {FileType::kDcx, documents.dcx}, kPrintCopies);
    const EventId to_print = Commit(printing);
    Upload(images, {FileType::kDcx, documents.dcx}, kImageCopies);
    Upload(pcl, {FileType::kPcl, documents.pcl}, kPclAttachments);

    // The PCL job comes first: the others are quick without it, and keep step with it.
    Commit(pcl);
    Require(WaitFor([&] { return Output()[0] > 0; }), "the start of the PCL job");
    PlaceCall(pc_.root() / "LINE/101", "long", "kind=fax\n", documents.call);
    Require(WaitFor([&] { return Output()[2] > 0; }), "the arrival of the call");
    Commit(images);
    printing.Call(Cas::kPrintHold, {.bx = to_print, .cx = 1});
  }

  // How much each engine has written.
  std::array<uintmax_t, 4> Output() const {
    std::error_code nothing_yet;
    const uintmax_t printed = fs::file_size(pc_.root() / "LPT1", nothing_yet);
    return {BytesIn(Mailbox(1), ".DCX"), BytesIn(Mailbox(2)), BytesIn(Mailbox(kPublicMailbox)),
            nothing_yet ? 0 : printed};
  }

 private:
  fs::path Mailbox(int n) const { return pc_.Host(Format("GRP%02d\\USR%05d", n / 128, n)); }

  // It is prepared, but not due for years.
  static void Upload(Station& station, const Attachment& attachment, int copies = 1) {
    const workstation::Fax fax{.destination = "5551234",
                               .attachments = std::vector(copies, attachment),
                               .date = PackDate({2099, 1, 1})};
    Require(station.UploadFax(fax) == kDone, "an upload");
  }

  static EventId Commit(Station& station) {
    const Result e = station.Commit();
    Require(workstation::IsEvent(e), "a commit");
    return e;
  }

  TestPc pc_;
  std::optional<ServerProcess> process_;
};

double SlowestPercent(const Server& server, const Documents& documents) {
  const BusyServer busy(server, documents);
  Station station(server, "ANNA");
  std::vector<double> times;
  for (int lost = 0; times.size() < kCalls;) {
    const auto before = busy.Output();
    const std::vector<double> stretch =
        Seconds(kCallsPerStretch, [&] { Require(station.Answered(), "the server's answers"); });
    if (std::ranges::equal(before, busy.Output(), std::less())) {
      times.insert(times.end(), stretch.begin(), stretch.end());
    } else {
      Require(++lost <= kMostStretchesLost, "keeping all four engines at work");
    }
  }
  return Percentile(times, 99);
}

BENCH_ROW(CallWhileEnginesRun) {
  const TestPc scratch;
  const Documents documents(SampleDocument(scratch.root(), kSamplePages));
  for (const Server& server : {kSpx, kNetBios, kVines}) {
    Report({std::string("99% of calls with four engines busy, ") + server.name,
            SlowestPercent(server, documents) * 1e6, BareEchoSeconds(server.socket_type) * 1e6,
            "us", "a bare echo", 10});
  }
}

}  // namespace
}  // namespace bench

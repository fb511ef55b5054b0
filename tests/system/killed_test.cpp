// A server killed at random moments while faxes go out and come in, and started again each time.
// Nothing that it accepted is lost, stuck or called sent when it was not; every call that it took
// from the line is in its mailbox, whole.
//
// TALVEX_LIVES sets how many times it is killed (scripts/stops gives many), TALVEX_SEED the
// moments; a failure names the seed that shows it again.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "base/format.h"
#include "tests/support/fax_images.h"
#include "tests/support/server_process.h"
#include "tests/support/telephone_line.h"
#include "workstation/client.h"

namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;
using testing::SizeIs;

unsigned Setting(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

std::vector<Bitmap> Pages(int seed, int count) {
  std::vector<Bitmap> pages;
  for (int page = 0; page < count; ++page) pages.push_back(TestPage(seed * 10 + page, 12));
  return pages;
}

class Office {
 public:
  Office() {
    pc.InstallServer("zzz=1\nlog=2\npre=9\nret=0,0,0,0,0,0");
    // Every third number is busy a few times first, so that retries are under way at the kills.
    for (int number = 0; number < 60; number += 3) {
      WriteHostFile(Line(Number(number)) / "answer", "busy\n");
    }
  }

  static std::string Number(int n) { return Format("555%04d", n); }
  fs::path Line(const std::string& number) const { return pc.root() / "LINE" / ("9" + number); }

  bool Start() {
    server_.emplace(pc, "ZOR_IPX", std::vector<std::string>{},
                    std::vector<std::string>{"TALVEX_PAGE_MS=30"});
    if (!server_->WaitUntilReady()) return false;
    auto connected = Connect(workstation::Network::kIpx, "");
    link_ = std::move(connected.link);
    if (!link_) return false;
    ann_.emplace(*link_, std::chrono::seconds(5));
    return ann_->Login({.name = "ANN"}) == LoginResult::kAccepted;
  }

  // A fax that the server has committed, or nothing when it was killed before the answer.
  void Submit(int n) {
    const workstation::Fax fax = {
        .destination = Number(n),
        .attachments = {{FileType::kDcx, DcxFile(Pages(n, 1 + n % 3)), "C:\\OUT.DCX"}}};
    if (const Result e = ann_->Submit(fax); workstation::IsEvent(e)) accepted_[e] = n;
  }

  void CallIn(int n) {
    std::vector<std::string> files;
    for (const Bitmap& page : Pages(1000 + n, 2)) files.push_back(TiffFile({page}));
    PlaceCall(pc.root() / "LINE" / "101", Format("call%03d", n), "kind=fax\naddressee=ANN\n",
              files);
    placed_.push_back(n);
  }

  // Safe from another thread while a call is under way.
  void Kill() { server_->Kill(); }
  void HangUp() {
    ann_.reset();
    link_.reset();
  }

  // Once the queues have drained, what each fax became.
  void ExpectAllAccountedFor() {
    // A task on a board is in no queue.
    const auto drained = [&] {
      const std::vector<EventId> ended = ann_->List(kLogQueue);
      return std::ranges::all_of(accepted_,
                                 [&](const auto& fax) {
                                   return std::ranges::find(ended, fax.first) != ended.end();
                                 }) &&
             NamesIn(pc.root() / "LINE" / "101").empty() &&
             ann_->List(kReceiveQueue).size() >= placed_.size();
    };
    const auto limit = std::chrono::seconds(60 + 3 * accepted_.size());
    ASSERT_TRUE(WaitFor(drained, std::chrono::duration_cast<std::chrono::milliseconds>(limit)))
        << ReadHostFile(pc.root() / "C/TALVEX/ERROR.LOG");
    for (const auto& [e, n] : accepted_) {
      const auto info = ann_->Info(e);
      ASSERT_TRUE(info) << "event " << e << " is lost";
      ASSERT_EQ(info->queue, kLogQueue) << "event " << e;
      const int16_t status = info->header.status;
      if (status != kStatusCompleted) {
        EXPECT_LT(status, 0) << "event " << e;
        ++failed_;
        continue;
      }
      ++sent_;
      const fs::path line = Line(Number(n));
      int whole = 0;
      for (const std::string& name : NamesIn(line)) {
        if (name.starts_with('.') || !fs::is_directory(line / name)) continue;
        EXPECT_EQ(CallPages(line / name), Pages(n, 1 + n % 3)) << "event " << e << " " << name;
        ++whole;
      }
      EXPECT_GE(whole, 1) << "event " << e << " is called sent, and never went";
      repeated_ += std::max(whole - 1, 0);  // calls, not faxes
    }
    std::multiset<int> received;
    for (const EventId e : ann_->List(kReceiveQueue)) {
      const auto pages = DcxPages(ann_->ReadFile(e, 1).value_or(""));
      for (const int n : placed_) {
        if (pages == Pages(1000 + n, 2)) received.insert(n);
      }
    }
    for (const int n : placed_) EXPECT_EQ(received.count(n), 1u) << "call " << n;
  }

  int accepted() const { return static_cast<int>(accepted_.size()); }
  int repeated() const { return repeated_; }
  std::string Figures() const {
    return Format(
        "%zu faxes accepted: %d sent (with %d calls made again), %d failed; %zu calls taken",
        accepted_.size(), sent_, repeated_, failed_, placed_.size());
  }

 private:
  TestPc pc;
  std::optional<ServerProcess> server_;
  std::unique_ptr<workstation::Link> link_;
  std::optional<workstation::Client> ann_;
  std::map<EventId, int> accepted_;
  std::vector<int> placed_;
  int sent_ = 0, failed_ = 0, repeated_ = 0;
};

TEST(KilledAtRandom, LosesNoFaxAndCallsNoneSentThatWasNot) {
  const unsigned lives = Setting("TALVEX_LIVES", 3);
  const unsigned seed = Setting("TALVEX_SEED", std::random_device()());
  std::mt19937 random(seed);
  SCOPED_TRACE(Format("TALVEX_SEED=%u", seed));

  Office office;
  int faxes = 0, calls = 0;
  for (unsigned life = 0; life < lives; ++life) {
    ASSERT_TRUE(office.Start()) << "life " << life;
    for (int n = 0; n < 2; ++n) office.Submit(faxes++);
    office.CallIn(calls++);
    // Now and then in the middle of the next upload.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1500));
    if (random() % 4 == 0) {
      std::thread kill([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        office.Kill();
      });
      office.Submit(faxes++);
      kill.join();
    } else {
      office.Kill();
    }
    office.HangUp();
  }
  ASSERT_TRUE(office.Start());
  office.ExpectAllAccountedFor();
  EXPECT_GT(office.accepted(), 0);
  // Only the calls in progress at a kill, one for each of the two boards, may have gone again.
  EXPECT_LE(office.repeated(), 2 * static_cast<int>(lives));
  std::printf("%u kills: %s\n", lives, office.Figures().c_str());
}

}  // namespace

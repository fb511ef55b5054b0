// A server for the tests of the document engines, with short ways to give it work.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/format.h"
#include "platform/pc/faults.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "tests/server/support/test_server.h"
#include "tests/support/fax_images.h"

inline constexpr char kFarNumber[] = "5551234";

inline workstation::Attachment Dcx(const std::vector<Bitmap>& pages) {
  return {FileType::kDcx, DcxFile(pages)};
}

// It is prepared at once, but not sent within a test.
inline workstation::Fax ForTomorrow(workstation::Fax fax) {
  fax.destination = kFarNumber;
  fax.date = PackDate({2003, 6, 3});
  fax.time = PackTime({17, 40, 6});
  return fax;
}

class EngineTest : public ServerTest {
 protected:
  TestUser& Ann() { return ann_ ? *ann_ : *(ann_ = &Login("ANN")); }

  EventId Submit(const workstation::Fax& fax) {
    const Result e = Ann().Submit(fax);
    EXPECT_TRUE(workstation::IsEvent(e)) << e;
    return e;
  }
  EventId Send(std::vector<workstation::Attachment> attachments) {
    return Submit({.destination = kFarNumber, .attachments = std::move(attachments)});
  }

  void Settle() {
    RunFor(2s);
    EXPECT_FALSE(EnginesHaveWork()) << LogText();
  }

  // Someone calls the first board.
  void Ring(const std::vector<std::string>& page_files, const std::string& csid = "Far office") {
    const auto call = Line("101") / Format("call%03d", ++calls_);
    WriteHostFile(call / "call.txt", "kind=fax\ncsid=" + csid + "\n");
    for (size_t i = 0; i < page_files.size(); ++i) {
      WriteHostFile(call / Format("%03zu.tif", i + 1), page_files[i]);
    }
  }
  // The fax that has come into a receive queue last.
  EventId AwaitFax() {
    const auto has_all = [this] { return CtrlFiles.members[kReceiveQueue] >= calls_; };
    EXPECT_TRUE(RunUntil(has_all)) << LogText();
    return HighestEvent;
  }

  // Of the last call that the far machine took.
  std::vector<Bitmap> PagesOnTheLine() const {
    const auto calls = Calls(kFarNumber);
    std::vector<Bitmap> pages;
    while (!calls.empty()) {
      const auto file = calls.back() / Format("%03zu.tif", pages.size() + 1);
      if (!std::filesystem::exists(file)) break;
      pages.push_back(TiffPages(ReadHostFile(file)).at(0));
    }
    return pages;
  }

  // `begin` starts a server and gives it work. That server is stopped dead before the first change
  // to the disk that it makes while `working`, the next server before the second, and so on until
  // one gets through. After each, `recover` starts another and is told how many have begun.
  void StopAtEachWrite(const std::function<bool()>& working, const std::function<void()>& begin,
                       const std::function<void(int lives)>& recover) {
    constexpr int kStoppedDead = 77;
    int lives = 0, exit_code;
    do {
      SCOPED_TRACE(++lives);
      exit_code = InChildProcess([&] {
        begin();
        pc::FileHook = [&, seen = 0](pc::FileOp op, std::string_view) mutable {
          if (working() && pc::ChangesDisk(op) && ++seen == lives) _exit(kStoppedDead);
          return pc::Fault::kNone;
        };
        RunFor(20s);
      });
      ASSERT_EQ(InChildProcess([&] { recover(lives); }), 0);
    } while (exit_code == kStoppedDead);
    EXPECT_EQ(exit_code, 0);
    EXPECT_GT(lives, 5);
  }

  std::filesystem::path Printer() const { return pc.root() / "LPT1"; }

 private:
  TestUser* ann_ = nullptr;
  int calls_ = 0;
};

inline FTR FtrOf(EventId e, int n = 1) { return ReadFtr(e, ReadHeader(e).value(), n).value(); }

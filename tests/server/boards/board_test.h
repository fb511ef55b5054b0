// What the tests of sending and receiving share: faxes, and the far ends of the telephone line.
#pragma once

#include <string>
#include <vector>

#include "base/format.h"
#include "platform/pc/dos.h"
#include "platform/pc/faults.h"
#include "server/core/config/server_config.h"
#include "server/core/events/queue_index.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "tests/server/support/test_server.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using workstation::Fax;

// Pages are numbered from 1 and built afresh by each call, so a test can compare what arrived with
// a second Document() of the same length.
inline std::vector<Bitmap> Document(int pages = 2) {
  std::vector<Bitmap> document;
  for (int page = 1; page <= pages; ++page) document.push_back(TestPage(page, 8));
  return document;
}

// All pages go into one DCX attachment. Date and time are left at their defaults, and a test that
// needs a later start sets them afterwards.
inline Fax FaxTo(std::string destination, int pages = 2) {
  return {.destination = std::move(destination),
          .attachments = {{FileType::kDcx, DcxFile(Document(pages)), "C:\\MINE\\OFFER.DCX"}},
          .to_name = "Bea"};
}

inline std::vector<std::string> FilesIn(const std::string& directory) {
  return dos::FindFiles(directory + "\\*.*");
}

class BoardServer : public TestServer {
 public:
  // A refused request is recorded as a failure but does not end the test, which goes on with event
  // 0.
  static EventId Queued(Result result) {
    EXPECT_TRUE(workstation::IsEvent(result)) << std::hex << result;
    return workstation::IsEvent(result) ? result : 0;
  }

  // The number is the one dialled, prefix included and punctuation left out: with "pre=9" a fax to
  // 555-1 meets the script for "95551".
  void Answer(const std::string& number, std::string_view script) const {
    WriteHostFile(Line(number) / "answer", script);
  }

  // Board 1 has the number 101.
  void CallIn(const std::string& number, const std::string& name,
              std::string_view keys = "") const {
    // Each page comes in as a TIFF file of its own.
    std::vector<std::string> files;
    for (const Bitmap& page : Document()) files.push_back(TiffFile({page}));
    PlaceCall(Line(number), name, "kind=fax\ncsid=Far End\n" + std::string(keys), files);
  }

  // This counts what the queue holds in total, not new arrivals, so a test with several calls
  // passes a running total.
  bool RunUntilReceived(int count) {
    return RunUntil([&] { return CtrlFiles.members[kReceiveQueue] >= count; });
  }
};

class BoardTest : public testing::Test, public BoardServer {};

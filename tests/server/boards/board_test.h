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

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using workstation::Fax;

inline std::vector<Bitmap> Document(int pages = 2) {
  std::vector<Bitmap> document;
  for (int page = 1; page <= pages; ++page) document.push_back(TestPage(page, 8));
  return document;
}

inline Fax FaxTo(std::string destination, int pages = 2) {
  return {.destination = std::move(destination),
          .attachments = {{FileType::kDcx, DcxFile(Document(pages)), "C:\\MINE\\OFFER.DCX"}},
          .to_name = "Bea"};
}

inline std::vector<Bitmap> PagesOfCall(const std::filesystem::path& call) {
  std::vector<Bitmap> pages;
  for (int n = 1; exists(call / Format("%03d.tif", n)); ++n) {
    for (Bitmap& page : TiffPages(ReadHostFile(call / Format("%03d.tif", n)))) pages.push_back(page);
  }
  return pages;
}

inline std::vector<std::string> FilesIn(const std::string& directory) {
  return dos::FindFiles(directory + "\\*.*");
}

class BoardServer : public TestServer {
 public:
  static EventId Queued(Result result) {
    EXPECT_TRUE(workstation::IsEvent(result)) << std::hex << result;
    return workstation::IsEvent(result) ? result : 0;
  }

  void Answer(const std::string& number, std::string_view script) const {
    WriteHostFile(Line(number) / "answer", script);
  }

  // Board 1 has the number 101.
  void CallIn(const std::string& number, const std::string& name, std::string_view keys = "") const {
    const auto call = Line(number) / name;
    WriteHostFile(call / "call.txt", "kind=fax\ncsid=Far End\n" + std::string(keys));
    int n = 0;
    for (const Bitmap& page : Document()) {
      WriteHostFile(call / Format("%03d.tif", ++n), TiffFile({page}));
    }
  }

  bool RunUntilReceived(int count) {
    return RunUntil([&] { return CtrlFiles.members[kReceiveQueue] >= count; });
  }
};

class BoardTest : public testing::Test, public BoardServer {};

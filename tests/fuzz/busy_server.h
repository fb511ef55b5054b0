// What the targets that run the whole server share.
#pragma once

#include <string>
#include <vector>

#include "server/core/events/event_tables.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/server/support/test_server.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"

namespace fuzz {

// The server may refuse to start, but an assertion is a finding.
inline bool IsRefusalToStart(int exit_code) {
  constexpr int kFailedAssertion = 23;
  return exit_code != kFailedAssertion;
}

// With an archive, for the settings to use.
inline TestServer* NewServer() {
  auto* const server = new TestServer;
  std::filesystem::create_directory(server->pc.Host("ARCHIVE"));
  server->pc.AddSettings("arc=C:\\TALVEX\\ARCHIVE\narp=1\nart=3\ncac=8");
  return server;
}

// Small, since every pixel is paid for many times over.
inline Bitmap SmallPage(int seed = 1) { return TestPage(seed, 2); }

inline std::vector<workstation::Attachment> OneOfEachType() {
  return {{FileType::kText, "Dear Sir,\r\n\tyours\r\n"},
          {FileType::kPcx, PcxFile(SmallPage())},
          {FileType::kDcx, DcxFile({SmallPage(), SmallPage(2)})},
          {FileType::kTiff, TiffFile({SmallPage()})},
          {FileType::kPcl, "\033E\033*c30a30b0P\033E"}};
}

inline workstation::Fax NextWeek(workstation::Fax fax) {
  fax.date = PackDate({2003, 6, 9});
  return fax;
}

inline void CallServer(const TestServer& server, const std::string& name, std::string_view info,
                       const std::string& page) {
  const bool file = info.find("kind=file") != info.npos;
  PlaceCall(server.Line("101"), name, info, {page}, file ? "bin" : "tif");
}

// Asks for all that a workstation can learn of every event.
inline void ReadEverything(TestUser& user) {
  for (const Queue queue : {kTaskQueue, kReceiveQueue, kLogQueue}) {
    for (const EventId e : user.List(queue)) {
      user.Info(e);
      user.Call(Cas::kAttachmentsPresent, {e, UINT16_MAX});
      user.ReadFile(e, 0);
      user.ReadFile(e, 1);
    }
  }
}

}  // namespace fuzz

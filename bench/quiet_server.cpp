// The built servers over their networks, with nothing else to do.

#include "bench/compare.h"
#include "bench/networks.h"
#include "tests/support/server_process.h"

namespace bench {
namespace {

// The median time of `work`, for a user who is logged in to a fresh server.
double Served(const Server& server, int runs, const std::function<bool(Station&)>& work) {
  const TestPc pc;
  pc.InstallServer();
  ServerProcess process(pc, server.program);
  Require(process.WaitUntilReady(), "the server's start");
  Station station(server, "ANNA");

  bool all_done = true;
  const double seconds = MedianSeconds(runs, [&] { all_done &= work(station); });
  Require(all_done, "the server's answers");
  return seconds;
}

BENCH_ROW(CallRoundTrip) {
  for (const Server& server : {kSpx, kNetBios, kVines}) {
    Report({std::string("a CAS call's round trip, ") + server.name,
            Served(server, kCalls, &Station::Answered) * 1e6, BareEcho(server.socket_type) * 1e6,
            "us", "a bare echo", 1.5});
  }
}

BENCH_ROW(Upload) {
  const std::string contents(kUploadSize, 'x');
  // The call behind it returns only when every packet has been written.
  const auto upload = [&](Station& station) {
    return station.NewEvent() != 0 && station.Upload(contents) == kDone && station.Answered();
  };
  for (const Server& server : {kSpx, kNetBios}) {
    Report({std::string("a 10 MB upload, ") + server.name, Served(server, kUploads, upload) * 1e3,
            BareUpload(server.socket_type) * 1e3, "ms", "a bare socket into a file", 2});
  }
}

}  // namespace
}  // namespace bench

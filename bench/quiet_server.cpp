// The built servers over their networks, with nothing else to do.

#include <optional>

#include "bench/compare.h"
#include "bench/networks.h"
#include "tests/support/server_process.h"

namespace bench {
namespace {

// In stretches of this many, taken in turns with the bare socket's.
constexpr int kCallsAtATime = 500;

// A user who is logged in to a fresh server.
class Served {
 public:
  explicit Served(const Server& server) {
    pc_.InstallServer();
    process_.emplace(pc_, server.program);
    Require(process_->WaitUntilReady(), "the server's start");
    station_.emplace(server, "ANNA");
  }

  Station& station() { return *station_; }

 private:
  TestPc pc_;
  std::optional<ServerProcess> process_;
  std::optional<Station> station_;
};

BENCH_ROW(CallRoundTrip) {
  for (const Server& server : {kSpx, kNetBios, kVines}) {
    Served served(server);
    const BareEcho bare(server.socket_type);
    bool all_done = true;
    const auto [ours, reference] = MedianSecondsInTurns(
        kCalls, kCallsAtATime, [&] { all_done &= served.station().Answered(); }, [&] { bare(); });
    Require(all_done, "the server's answers");
    Report({std::string("a CAS call's round trip, ") + server.name, ours * 1e6, reference * 1e6,
            "us", "a bare echo", 1.5});
  }
}

BENCH_ROW(Upload) {
  const std::string contents(kUploadSize, 'x');
  for (const Server& server : {kSpx, kNetBios}) {
    Served served(server);
    const BareUpload bare(server.socket_type);
    // The call behind it returns only when every packet has been written.
    bool all_done = true;
    const auto upload = [&] {
      Station& station = served.station();
      all_done &=
          station.NewEvent() != 0 && station.Upload(contents) == kDone && station.Answered();
    };
    const auto [ours, reference] = MedianSecondsInTurns(kUploads, 1, upload, [&] { bare(); });
    Require(all_done, "the server's answers");
    Report({std::string("a 10 MB upload, ") + server.name, ours * 1e3, reference * 1e3, "ms",
            "a bare socket into a file", 2});
  }
}

}  // namespace
}  // namespace bench

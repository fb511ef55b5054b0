// 25 workstations and 32 boards on a fast clock. The workstations and the far fax machines share
// the server's process, so their memory counts as its own.

#include <fstream>

#include "bench/compare.h"
#include "tests/server/support/busy_office.h"

namespace {

constexpr int kRounds = 3;
constexpr int kFaxesPerRound = 500;

// `field` is "VmRSS:" for now, or "VmHWM:" for the most so far.
double ResidentMegabytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  double kilobytes = 0;
  for (std::string word; status >> word;) {
    if (word == field) status >> kilobytes;
  }
  return kilobytes / 1024;
}

}  // namespace

BENCH_ROW(FullOffice) {
  BusyOffice office;
  const double open_files = office.OpenFiles();
  office.Work(kFaxesPerRound);
  const double warmed_up = ResidentMegabytes("VmRSS:");
  for (int round = 1; round < kRounds; ++round) office.Work(kFaxesPerRound);
  const double at_end = ResidentMegabytes("VmRSS:"), most = ResidentMegabytes("VmHWM:");

  const std::vector<std::string> faults = office.Audit();
  if (!faults.empty()) bench::Require(false, faults.front());
  bench::Require(office.BoardsLoaded() == kMaxBoards, "keeping every board busy");
  bench::Report({"1500 faxes, all accounted for: most memory", most, 32, "MB", "the limit", 1});
  bench::Report({"  memory at the end", at_end, warmed_up, "MB", "after 500", 1.1});
  bench::Report({"  open files at the end", 1.0 * office.OpenFiles(), open_files, "", "before", 1});
}

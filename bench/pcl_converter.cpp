// The PCL converter, file to file, beside Ghostscript rendering the same document to fax pages.
#include <cstdlib>
#include <string>

#include "bench/compare.h"
#include "platform/pcl/converter.h"
#include "tests/support/print_jobs.h"
#include "tests/support/test_pc.h"

namespace {

constexpr int kPages = 40;
constexpr int kRuns = 5;

void Convert() {
  const std::string arguments[] = {"C:\\TALVEX", "JOB.PCL", "-FC:\\TD\\TYPE\\", "-WTALVEX.WID"};
  const pcl::Host host{[] { return int32_t{1} << 20; },
                       [](uint16_t size) { return std::malloc(size); }, std::free,
                       [](pcl::PclStatus&) { return true; }};
  pcl::PclStatus status;
  const pcl::Result result = pcl::PclConvert(arguments, status, host);
  bench::Require(result == pcl::Result::kDone && status.pages == kPages, "the conversion failed");
}

double MillisecondsPerPage(const std::function<void()>& work) {
  return bench::MedianSeconds(kRuns, work) * 1000 / kPages;
}

}  // namespace

BENCH_ROW(PclConversion) {
  const TestPc pc;
  pc.InstallServer();
  const SampleDocument document(pc.root(), kPages);
  const double ghostscript = MillisecondsPerPage(
      [&] { bench::Require(!document.Printed("tiffg3").empty(), "Ghostscript failed"); });

  for (const auto& [work, device] :
       {std::pair{"a page of PCL text", "lj4"}, {"a page of 300-dpi PCL raster", "ljet3"}}) {
    pc.Write("JOB.PCL", document.Printed(device));
    bench::Report({work, MillisecondsPerPage(Convert), ghostscript, "ms", "Ghostscript to fax", 1});
  }
}

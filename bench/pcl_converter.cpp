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

// Reads whatever JOB.PCL holds at the time, so each job must be written there before it is timed.
void Convert() {
  const std::string arguments[] = {"C:\\TALVEX", "JOB.PCL", "-FC:\\TD\\TYPE\\", "-WTALVEX.WID"};
  const pcl::Host host{[] { return int32_t{1} << 20; },
                       [](uint16_t size) { return std::malloc(size); }, std::free,
                       [](pcl::PclStatus&) { return true; }};
  pcl::PclStatus status;
  const pcl::Result result = pcl::PclConvert(arguments, status, host);
  // The page count must match too, so a converter that drops pages cannot pass as a fast one.
  // Every job here must therefore come to 40 pages.
  bench::Require(result == pcl::Result::kDone && status.pages == kPages, "the conversion failed");
}

// The work handles the whole document, so a median run of 2 s comes to 50 ms a page.
double MillisecondsPerPage(const std::function<void()>& work) {
  return bench::MedianSeconds(kRuns, work) * 1000 / kPages;
}

}  // namespace

BENCH_ROW(PclConversion) {
  const TestPc pc;
  pc.InstallServer();
  const SampleDocument document(pc.root(), kPages);
  // Measured once, and used as the reference for both the text and the raster job below, which
  // print this same document.
  const double ghostscript = MillisecondsPerPage(
      [&] { bench::Require(!document.Printed("tiffg3").empty(), "Ghostscript failed"); });

  for (const auto& [work, device] :
       {std::pair{"a page of PCL text", "lj4"}, {"a page of 300-dpi PCL raster", "ljet3"}}) {
    // Made outside the timing. The second device's job replaces the first's under the same name.
    pc.Write("JOB.PCL", document.Printed(device));
    bench::Report({work, MillisecondsPerPage(Convert), ghostscript, "ms", "Ghostscript to fax", 1});
  }

  // troff's tables, pictures and equations, drawn in HP-GL/2, beside Ghostscript drawing them from
  // the PostScript of the same pages.
  const DrawingDocument drawing(pc.root(), kPages);
  // Runs in the PC's root directory, so the bare file names are found there. The quotes keep a
  // path with spaces whole.
  const std::string render_drawing = "cd '" + pc.root().string() +
                                     "' && gs -q -sDEVICE=tiffg3 -sPAPERSIZE=letter -o drawing.tif"
                                     " drawing.ps";
  // Each run starts gs afresh, so its start-up is in the figure, spread over the 40 pages.
  const double ghostscript_drawing = MillisecondsPerPage(
      [&] { bench::Require(RunCommand(render_drawing).exit_code == 0, "Ghostscript failed"); });
  pc.Write("JOB.PCL", drawing.Pcl());
  bench::Report({"a page of HP-GL/2 drawing", MillisecondsPerPage(Convert), ghostscript_drawing,
                 "ms", "Ghostscript to fax", 1});

  // And a chart of filled, hatched and shaded shapes on every page.
  std::string charts, chart_script;
  // Both strings gain one chart a turn, so the two programs draw the same number of them.
  for (int page = 0; page < kPages; ++page) {
    charts += ChartInHpgl();
    chart_script += ChartInPostScript();
  }
  // Written as a host file because gs runs on the host, while the PCL goes through the PC's own
  // file names.
  WriteHostFile(pc.root() / "charts.ps", chart_script);
  const std::string render_charts = "cd '" + pc.root().string() +
                                    "' && gs -q -sDEVICE=tiffg3 -sPAPERSIZE=letter -o charts.tif"
                                    " charts.ps";
  const double ghostscript_charts = MillisecondsPerPage(
      [&] { bench::Require(RunCommand(render_charts).exit_code == 0, "Ghostscript failed"); });
  pc.Write("JOB.PCL", charts);
  bench::Report({"a page of HP-GL/2 fills and hatching", MillisecondsPerPage(Convert),
                 ghostscript_charts, "ms", "Ghostscript to fax", 1});
}

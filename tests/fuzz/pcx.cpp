// A DCX or PCX file is converted for sending, printed, and opened as a board opens it. The input's
// first byte chooses the resolution and the printer.

#include "platform/gfax/page.h"
#include "server/core/config/server_config.h"
#include "server/core/requests/attachments.h"
#include "server/faxdoc/images/dcx_to_tiff.h"
#include "server/faxdoc/print/laserjet.h"
#include "tests/fuzz/busy_server.h"

namespace fuzz {
namespace {

// A header may claim tens of thousands of rows, which are white and take their time.
constexpr int kMostPrintedRows = 300;

TestServer* server;

void ConvertPages(uint8_t mode) {
  if (!Opened(DcxToTiffBegin(
          "IN.DCX", [](int) { return "OUT.TIF"; }, mode)))
    return;
  for (uint16_t rows_left, pages_left; DcxToTiffStep(rows_left, pages_left) & kStepMore;) continue;
}

void ConvertImage(uint8_t mode) {
  if (!Opened(DcxToTiffBeginImage("IN.DCX", "OUT.TIF", mode))) return;
  uint16_t result = kStepMore;
  for (uint16_t rows_left; result & kStepMore;) result = DcxToTiffRun(rows_left);
  Require((result & kStepFailed) || !TiffPages(server->pc.Read("OUT.TIF")).empty(),
          "a conversion that succeeds can be read");
}

void PrintPages(PrintDriver driver) {
  PageSource source(TrackedFile(TrackedOpen("IN.DCX", dos::kRead)));
  if (!source.ReadPageTable()) return;
  driver.JobStart();
  for (int rows = 0; source.HasNextPage() && rows < kMostPrintedRows; ++rows) {
    source.NextPage();
    driver.PageStart(source);
    for (; driver.rows_done() < source.rows() && rows < kMostPrintedRows; ++rows) {
      driver.Row(source);
      if (driver.SheetIsFull()) driver.SheetBreak();
    }
    source.PercentRead();
  }
}

}  // namespace

std::vector<std::string> SetUp() {
  server = new TestServer;
  server->Start("prh=100\nprc=30");
  return {Byte(0x02) + DcxFile({SmallPage(), TestPage(2, 3, 64)}),
          Byte(0x11) + PcxFile(SmallPage()), Byte(0x22) + PcxFile(TestPage(3, 80, 16)),
          Byte(0x41) + DcxFile({TestPage(4, 2, 2400)})};
}

void Run(std::string_view input) {
  if (input.empty()) return;
  const uint8_t choice = input[0];
  input.remove_prefix(1);
  server->pc.Write("IN.DCX", input);
  SniffFileType("IN.DCX");
  ConvertPages(choice & (kHalveRows | kFineResolution));
  ConvertImage(choice & (kHalveRows | kFineResolution));
  PrintPages(*SelectPrintDriver(choice / 16 % kMaxPrinterType + 1));
  if (const auto document = gfax::OpenImage(input)) document->NextPage();
}

}  // namespace fuzz

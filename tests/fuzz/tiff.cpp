// A TIFF file is joined into a DCX file as a received page is, and opened as a board opens it.

#include "platform/gfax/page.h"
#include "platform/pc/dos.h"
#include "server/faxdoc/images/tiff_to_dcx.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/support/fax_images.h"
#include "tests/support/test_pc.h"

namespace fuzz {
namespace {

TestPc* machine;

bool Converts(OpenResult opening) {
  uint16_t result = Opened(opening) ? kStepMore : kStepFailed;
  for (uint16_t rows_left, pages_left; result & kStepMore;) {
    result = TiffToDcxStep(rows_left, pages_left);
  }
  return !(result & kStepFailed);
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  const Bitmap page = TestPage(1, 3);
  return {TiffFile({page}), TiffFile({page, page}, {.fine = false, .rows_per_strip = 2}),
          TiffFile({TestPage(2, 2, 2048)}, {.big_endian = true, .high_bit_first = true}),
          TiffFile({TestPage(3, 2, 100)}, {.black_is_zero = true})};
}

void Run(std::string_view input) {
  machine->Write("IN.TIF", input);
  dos::Delete("OUT.DCX");
  if (Converts(TiffToDcxBegin("IN.TIF", "OUT.DCX", 0))) {
    Require(!DcxPages(machine->Read("OUT.DCX")).empty(), "a conversion that succeeds can be read");
    Converts(TiffToDcxAddPage("IN.TIF", "OUT.DCX"));
  }
  const auto document = gfax::OpenImage(input);
  for (int page = 0; document && page < 4 && document->NextPage(); ++page) continue;
}

}  // namespace fuzz

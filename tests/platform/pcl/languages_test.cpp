// Which print files the converter takes for PCL, and which it refuses as another printer's.

#include "tests/platform/pcl/converter_test.h"

namespace {

using pcl::Error;
using pcl::Result;
using Languages = ConverterTest;

// Ghostscript's drivers for dot-matrix printers (Epson, IBM, NEC, Oki), Epson's ESC/P 2 and its
// page printers, Canon's Bubble Jet and LIPS, and DEC's sixel graphics.
const char* const kForeignDevices[] = {"epson",  "eps9high", "escp",  "ibmpro",  "necp6",
                                       "okiibm", "bj10e",    "lips3", "escpage", "la75"};

// Its drivers for LaserJets and DeskJets that give a black and white page, with PJL and without,
// and between them every raster compression that those printers have.
const char* const kPclDevices[] = {
    "laserjet", "ljetplus", "ljet2p",  "ljet3",   "ljet3d",   "ljet4",   "ljet4d", "ljet4pjl",
    "lj4dith",  "lj4dithp", "deskjet", "djet500", "hpdjplus", "hpdj500", "pcl3",   "cdjmono"};

TEST_F(Languages, AnotherPrintersJobIsRefusedBeforeAnyPage) {
  const SampleDocument document(pc.root(), 3);
  for (const char* device : kForeignDevices) {
    const std::string job = document.Printed(device);
    ASSERT_FALSE(job.empty()) << device;
    EXPECT_EQ(ConvertBytes(job), Result::kFailed) << device;
    EXPECT_EQ(status.error_type, Error::kOtherLanguage) << device;
    EXPECT_EQ(status.pages, 0) << device;
    EXPECT_FALSE(pc.Has("JOB.DCX")) << device;
  }
}

TEST_F(Languages, EveryLaserJetAndDeskJetJobConvertsToGhostscriptsPages) {
  // One page, since Ghostscript's DeskJet 500 and pcl3 drivers leave every later page blank.
  const SampleDocument document(pc.root(), 1);
  const std::vector<Bitmap> reference = document.FaxPages();
  ASSERT_EQ(reference.size(), 1u);
  for (const char* device : kPclDevices) {
    ASSERT_EQ(ConvertBytes(document.Printed(device)), Result::kDone)
        << device << ": " << status.message;
    const std::vector<Bitmap> pages = DcxPages(pc.Read("JOB.DCX"));
    ASSERT_EQ(pages.size(), 1u) << device;
    EXPECT_GT(InkOverlap(pages[0], reference[0], 36), 0.9) << device;
  }
}

// What a PCL printer would see in a job: sequences that PCL 5 does not have, or text that is
// mostly control codes, are another printer's; PJL, HP-GL/2, the data of downloads and rasters,
// and a PC's text are its own.
TEST_F(Languages, APclPrinterWouldKnowWhatIsItsOwn) {
  const std::string dots = "\x01\x02\x7F\x12\x11\x00\x13\x05\x06\x07\x11"s;
  const std::pair<std::string, bool> cases[] = {
      {"~@Dear Sir,\r\n\f", true},             // ESC/P's reset
      {"~Ea\fb\f~@c\f", true},                 // and after pages of PCL
      {"\x11~30~J\xE4 text", true},            // IBM's line spacing
      {"~*\x03\x10\x01" + dots + dots, true},  // ESC/P's bit image
      {"~[K\2\0\0\x24~5\0 text"s, true},       // Canon's
      {"~%@\x90"
       "31;300;0J\x9C text",
       true},                               // LIPS
      {"~\x01@EJL \r\n text", true},        // Epson's page printers
      {"~P0;0;0q!14?AA-!14?@@-~\\", true},  // a terminal's sixels
      {"~(s3B~!x text", true},              // no such group
      {"~&100Dtext", true},                 // nor without a group letter
      {"~Ea" + dots + "b\f", true},         // its dots as text
      {"~%-12345X@PJL JOB\r\n@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL\r\n"
       "~E~9~=a~Y~Zb~(8U~(s1p10v0s0b4101T~&l1o2A~&a+100h-50Vc\f~%-12345X@PJL EOJ\r\n~%-12345X",
       false},
      {"~Ea~%1BIN;SP1;DT*;PU1000,1000;LBA*PA2000,2000;LB\x03\x01;~%0Ab", false},
      {"~Ea~*t300R~*r1A~*b9m~*b11W" + dots + "~*rb~*rbC~&p5X\x1b@\x01\x02\x03b", false},
      {"~Ea~*c1d65E~(s16W" + "\4\0\x0E\1\0\0\0\0\0\1\0\1\0\1\x80\0"s + "~(1X\x41", false},
      {"~Ea\f" + std::string(600, '\0'), false},
      {"\x15 1 Scope\r\n\x14 plain\ttext\x10\x11\x1E\x1F\r\n\xC9\xCD\xBB\x1A"s, false},
      {"~Ea~", false},
  };
  for (const auto& [job, refused] : cases) {
    const Result result = Convert(job);
    EXPECT_EQ(result == Result::kFailed, refused) << job;
    EXPECT_EQ(status.error_type == Error::kOtherLanguage, refused) << job;
    EXPECT_EQ(pc.Has("JOB.DCX"), !refused) << job;
  }
}

}  // namespace

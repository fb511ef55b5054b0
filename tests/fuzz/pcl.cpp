// A print job is converted.

#include <algorithm>

#include "tests/fuzz/print_job.h"
#include "tests/fuzz/support/fuzz_target.h"

namespace fuzz {
namespace {

using namespace std::string_literals;

TestPc* machine;

std::string WithData(const std::string& group, const std::string& data) {
  return group + std::to_string(data.size()) + "W" + data;
}

// One character of 8 by 2 dots, plain and compressed.
std::string SoftFont() {
  std::string header(64, '\0');
  header.replace(0, 18, "\0\x40\0\1\0\0\0\x10\0\x10\0\x20\0\1\0\x15\0\x78"s);
  const std::string size = "\0\0\0\1\0\2\0\x08\0\2\0\x28"s;
  return "~*c5D" + WithData("~)s", header) + "~*c65E" +
         WithData("~(s", "\4\0\x0E\1"s + size + "\xFF\x81") + "~*c66E" +
         WithData("~(s", "\4\0\x0E\2"s + size + "\1\2"s) + WithData("~(s", "\4\1\4\2") +
         "~(5XAB~*c5F~*c3F~*c2F";
}

std::string Raster() {
  return "~*t150R~*r0F~*r64S~*r9T~*r1A" + WithData("~*b0m", "\xF0\x0F") +
         WithData("~*b1m", "\3\xAA") + WithData("~*b2m", "\xFE\x55\1\1\2") +
         WithData("~*b3m", "\x21\1\2\x1F\xFF\1\3") + "~*b2Y" +
         WithData("~*b5m", "\0\0\1\xFF\5\0\2\4\0\1"s) + WithData("~*b9m", "\x81\x55") + "~*rB~*rC";
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  machine->InstallServer();
  // "~" stands for the escape character.
  std::vector<std::string> seeds = {
      "Plain\ttext\b_\r\n\x0E\x80\x0F",
      "~%-12345X@PJL ENTER LANGUAGE=PCL\r\n~E~&l26a1o8d2e60f0L~&u600D~&l10u10Z~&a90P~9~=",
      "~(8U~(s1p12v1s3b4101T~)10U~)s0p16.67h4099T~&k2s2g10H~&d0DA~&d@~&s0C~(3@~&p2X\1\2~Y\r~Z",
      "~&a5l70m+3c-2r720h720V~*p+30x-30Y~&f0S~&l4C~&f1S~&l0H",
      "~*c30a30b0P~*c100h100v40g2P~*c3g3P~*v1n1o2T~*p0R" +
          WithData("~*c7g", "\0\0\1\0\0\2\0\x08\xAA\x55"s) + "~*c4P~*v4TA~*c2Q",
      "~&f1y0X~*c9a9b0P~&f2y3X~&f1X~&f2y0X~&f1y2X~&f1X~&f3x4x10X\f~&f5x7x6X",
      "~%0BIN;PD1,1;LBx\3~%0A",
      SoftFont(),
      Raster()};
  for (std::string& seed : seeds) std::ranges::replace(seed, '~', '\033');
  SeedsPerMutation = 2;
  return seeds;
}

void Run(std::string_view input) { ConvertJob(*machine, input); }

}  // namespace fuzz

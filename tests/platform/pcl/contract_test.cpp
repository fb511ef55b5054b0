/*
 * Checks what PclConvert promises its host: idle callbacks, result and error codes, use of the
 * typeface index, and no output file after a failure. Jobs are written to JOB.PCL by the
 * ConverterTest fixture, and the status and JOB.DCX are examined afterwards. Further tests feed
 * jobs built to exhaust time or memory, and random commands from fixed seeds, to show that a
 * conversion comes to an end.
 */
#include <random>

#include "base/text.h"
#include "platform/pc/faults.h"
#include "tests/platform/pcl/converter_test.h"

namespace {

using pcl::Error;
using pcl::Result;
using Contract = ConverterTest;

std::string Repeated(const std::string& piece, int count) {
  std::string all;
  while (count-- > 0) all += piece;
  return all;
}

TEST_F(Contract, CallsBackAsOftenAsTheHostAsksAndStopsWhenTold) {
  const std::string job = Repeated("Some text\f", 5);
  int calls = 0;
  // The count is positive after the increment, so this callback never stops the job.
  on_idle = [&](pcl::PclStatus&) { return ++calls > 0; };
  for (const int interval : {1, 4, 0xFFFF}) {
    calls = 0;
    status.interval = interval;
    EXPECT_EQ(Convert(job), Result::kDone);
    // There is one call for every interval + 1 steps and one more at the end. With 0xFFFF there is
    // no final call, and a job of fewer than 65,536 steps gets none at all.
    EXPECT_EQ(calls, status.steps / (interval + 1) + (interval != 0xFFFF)) << interval;
    EXPECT_GT(status.steps, 100);
    // Five times the ten bytes of "Some text\f".
    EXPECT_EQ(status.input_length, 50);
    EXPECT_EQ(status.consumed, 50);
    EXPECT_EQ(status.pages, 5);
  }

  status.interval = 1;
  on_idle = [](pcl::PclStatus& s) { return s.pages < 2; };
  EXPECT_EQ(Convert(job), Result::kStopped);
  EXPECT_EQ(status.pages, 2);
  // The conversions above left a JOB.DCX, so stopping has to remove it as well.
  EXPECT_FALSE(pc.Has("JOB.DCX"));
}

TEST_F(Contract, WhatCannotBeDrawnIsAnErrorOfItsOwn) {
  // The first two bytes hold 72, the length of the whole header: 3 bytes here and 69 zeros.
  const std::string outline_font = WithData("~*c1D~)s", "W", "\0\x48\x0F"s + std::string(69, '\0'));
  // kFailed means that no page came out, and kIncomplete that something was drawn besides the part
  // that could not be. The outline font is harmless until a job selects it, and a pattern fill
  // passes once RF has defined the pattern. The truncated raster announces 100 bytes and brings
  // two.
  const struct {
    std::string job;
    Result result;
    Error error;
  } cases[] = {
      {"", Result::kFailed, Error::kNoPages},
      {" \r\n\r\n", Result::kFailed, Error::kNoPages},
      {"~E~(s3B~E", Result::kFailed, Error::kNoPages},
      {"%!PS-Adobe-3.0\nshowpage\n", Result::kFailed, Error::kOtherLanguage},
      {"%PDF-1.4\n", Result::kFailed, Error::kOtherLanguage},
      {"~Ea~%-12345X@PJL ENTER LANGUAGE = PCLXL\nb~%-12345X", Result::kIncomplete,
       Error::kOtherLanguage},
      // A host-based printer's data, and files that are no print jobs at all.
      {"\1\0\0\0\0\0\0\0\0\x10\0\0~~~~~~\r\nBD\0\0 text\f text"s, Result::kFailed,
       Error::kOtherLanguage},
      {"PK\3\4\x14\0\0\0\x08\0\x5A\x7B\x9D\x59\x12\x34\x56\x78\x20\1\0\0\x40\2\0\0\x08\0\0\0A.TXT\f"s,
       Result::kFailed, Error::kOtherLanguage},
      {"~Ea~%-12345X\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\6\x40\0\0\4\xB0\1\0\f~%-12345X~Eb"s,
       Result::kIncomplete, Error::kOtherLanguage},
      // A PC's text, with its section and paragraph signs.
      {"\0\0\4\x15 1 Scope\r\n\x14 plain\ttext\b_\x0E\x0F\r\n\x15 2\x1A"s, Result::kDone,
       Error::kNone},
      {"~Ea~%1BIN;SP1;PD100,100;~%0A", Result::kDone, Error::kNone},
      {"~Ea~%1BIN;SP1;CO\"PD\";PU5,5;~%0A", Result::kDone, Error::kNone},
      // A fill with a pattern of HP-GL/2's own that it never defined.
      {"~Ea~%1BIN;FT11,1;RR100,100;~%0A", Result::kIncomplete, Error::kPlotterGraphics},
      {"~Ea~%1BIN;RF1,1,1,1;FT11,1;RR100,100;~%0A", Result::kDone, Error::kNone},
      {"~Ea" + outline_font + "~(1Xb", Result::kIncomplete, Error::kUnsupportedFont},
      {"~Ea" + outline_font + "b", Result::kDone, Error::kNone},
      {"~Ea~*b7m1Wx", Result::kIncomplete, Error::kUnsupportedRaster},
      {"~Ea~*b1Vx~*b1Wx", Result::kIncomplete, Error::kUnsupportedRaster},
      {"~Ea~*b100Wxx", Result::kIncomplete, Error::kTruncated},
      {"~Ea~&f0Xthe rest", Result::kIncomplete, Error::kTruncated},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.job), c.result) << c.job;
    EXPECT_EQ(status.error_type, c.error) << c.job;
    EXPECT_EQ(status.message.empty(), c.error == Error::kNone) << c.job;
    EXPECT_EQ(pc.Has("JOB.DCX"), c.result != Result::kFailed) << c.job;
  }
}

TEST_F(Contract, FindsItsFacesOnlyThroughTheIndex) {
  const Bitmap mono = Page("text");
  pc.Write("C:\\TD\\TYPE\\MONO-R.TYP", "damaged");
  // A damaged face does not fail the job, since Page expects kDone; the text merely looks
  // different.
  EXPECT_NE(Page("text"), mono);

  pc.Write("C:\\TD\\TYPE\\IF.FNT", "");
  EXPECT_EQ(Convert("text"), Result::kFailed);
  EXPECT_EQ(status.error_type, Error::kNoTypeface);
  // A rule needs no typeface, so it still prints with an empty index.
  EXPECT_EQ(Convert("~*c9a9b0P"), Result::kDone);
}

TEST_F(Contract, AFailedReadOrWriteIsNeverASuccess) {
  for (const pc::FileOp failing : {pc::FileOp::kRead, pc::FileOp::kCreate, pc::FileOp::kWrite}) {
    // Lets the first `spared` matching operations pass and fails the next. If a job makes three
    // writes, rounds 0 to 2 fail one each, and round 3 sees three, injects nothing and ends the
    // loop.
    for (int spared = 0;; ++spared) {
      int seen = 0;
      pc::FileHook = [&](pc::FileOp op, std::string_view path) {
        // The order of the conditions matters: seen grows only for the operation under test on the
        // job's own files.
        const bool hit = op == failing && path.find("JOB.") != path.npos && seen++ == spared;
        return hit ? pc::Fault::kIoError : pc::Fault::kNone;
      };
      const Result result = Convert("one\ftwo");
      if (seen <= spared) break;
      EXPECT_EQ(result, Result::kFailed);
      EXPECT_FALSE(pc.Has("JOB.DCX"));
    }
  }
  // The hook refers to variables of the loops above, so it is cleared before anything else touches
  // a file.
  pc::FileHook = nullptr;
}

TEST_F(Contract, PagesMemoryAndMacrosAreBounded) {
  // Macro 0 only saves and restores the cursor. Macros 1 to 4 each run the one before 300 times,
  // so running macro 4 would mean 300 to the fourth power, or 8.1 billion, runs of macro 0.
  std::string bomb = "~&f0y0X~&f0S~&f1S~&f1X";
  for (int id = 1; id <= 4; ++id) {
    bomb += "~&f" + std::to_string(id) + "y0X" +
            Repeated("~&f" + std::to_string(id - 1) + "y2X", 300) + "~&f1X";
  }
  // The other jobs hold 1,024 pages, a macro that runs itself, a macro of 400,000 bytes, a
  // character of 65,535 by 65,535 dots, and a data length beyond 32 bits.
  const std::pair<std::string, Error> cases[] = {
      {"~&l80A" + std::string(1024, '\f'), Error::kTooManyPages},
      {"~&f0X~&f2X~&f1X~&f2X", Error::kTooComplex},
      {bomb + "~&f2X", Error::kTooComplex},
      {"~&f0X" + Repeated("~9", 200'000), Error::kTooComplex},
      {"~)s0W" + WithData("~(s", "W", "\4\0\x0E\2\0\0\0\0\0\0\xFF\xFF\xFF\xFF\0\0"s),
       Error::kTooComplex},
      {"~*b99999999999W", Error::kTooComplex},
  };
  for (const auto& [job, error] : cases) {
    EXPECT_EQ(Convert(job), Result::kFailed) << job.substr(0, 30);
    EXPECT_EQ(status.error_type, error) << job.substr(0, 30);
  }
}

TEST_F(Contract, RandomCommandsWithAbsurdValuesEnd) {
  const auto commands = Tokens(
      "&lA &lO &lP &lU &lZ &lE &lF &lC &lD &lL &kH &kG &aL &aM &aP &aC &aR &aH &aV &uD *pX *pY *pR "
      "&fS &fX &fY &dD &sC &pX (sP (sH (sV (sS (U (X )sW (sW *cD *cE *cF *cA *cB *cG *cP *cW *cQ "
      "*vT *vN *vO *tR *rA *rF *rS *rT *rB *bM *bW *bW *bY",
      " ");
  const auto values = Tokens("0 0 1 1 2 3 4 5 20 90 600 -1 +7 0.0001 -32767 32767 9999999999", " ");
  std::mt19937 random(7);
  // Bounds a job that is valid but long. The test is about returning at all, so a stopped or
  // failed job is fine too.
  on_idle = [](pcl::PclStatus& s) { return s.pages < 4 && s.steps < 500; };
  for (int round = 0; round < 60; ++round) {
    std::string job;
    for (int i = 0; i < 120; ++i) {
      const std::string command(commands[random() % commands.size()]);
      std::string data(random() % 80, '\0');
      // Two bytes in three are from 0 to 4, so small counts and header fields turn up often.
      for (char& c : data) c = random() % 3 ? random() % 5 : random();
      const bool has_data = command.back() == 'W' || command == "&pX";
      job +=
          "\033" + command.substr(0, command.size() - 1) +
          (has_data ? std::to_string(data.size()) : std::string(values[random() % values.size()])) +
          command.back() +
          (has_data       ? data
           : random() % 4 ? ""
                          : "A\t\n");
    }
    // ConvertBytes leaves a random "~" as it is, where Convert would make it an escape.
    if (ConvertBytes(job) == Result::kDone) {
      EXPECT_EQ(DcxPages(pc.Read("JOB.DCX")).size(), status.pages);
    }
  }
}

TEST_F(Contract, RandomPlotsWithAbsurdValuesEnd) {
  const auto mnemonics = Tokens(
      "IN DF SP PW WU LA LT PU PD PA PR CI AA AR AT RT BZ BR EA ER RA RR EW WG PM EP FP FT TR SC "
      "IP "
      "IR IW RO SI SR DI DR LO SD LB PE",
      " ");
  const auto values =
      Tokens("0 1 -1 2 3 4 90 135 0.0001 -0.5 360 1016 -32767 99999999 99999999999999999999", " ");
  std::mt19937 random(11);
  on_idle = [](pcl::PclStatus& s) { return s.steps < 20000; };
  for (int round = 0; round < 40; ++round) {
    std::string job = "\033E\033*c0T\033*c99999999Y\033%0B";
    for (int i = 0; i < 100; ++i) {
      const std::string mnemonic(mnemonics[random() % mnemonics.size()]);
      job += mnemonic;
      // These two take raw bytes instead of numbers. The byte 3 ends a label, and the semicolon
      // ends encoded coordinates.
      if (mnemonic == "LB" || mnemonic == "PE") {
        for (int n = random() % 20; n > 0; --n) job += static_cast<char>(random());
        job += "\3;";
        continue;
      }
      for (int n = random() % 7; n > 0; --n) {
        job += std::string(values[random() % values.size()]) + (n > 1 ? "," : "");
      }
      job += ";";
    }
    // Returns to PCL and resets, so that a plot left unfinished by the random commands is still
    // closed.
    if (ConvertBytes(job + "\033%0A\033E") == Result::kDone) {
      EXPECT_EQ(DcxPages(pc.Read("JOB.DCX")).size(), status.pages);
    }
  }
}

}  // namespace

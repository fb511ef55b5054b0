// The converter on a PC that has the shipped typefaces.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/pcl/converter.h"
#include "tests/support/fax_images.h"
#include "tests/support/print_jobs.h"
#include "tests/support/test_pc.h"

using namespace std::string_literals;

// In a job "~" stands for the escape character.
inline std::string Escaped(std::string job) {
  // Every "~" is replaced, so a job that needs a real one goes through ConvertBytes.
  std::replace(job.begin(), job.end(), '~', '\033');
  return job;
}

// A command with its data: WithData("~*b", "W", bytes).
inline std::string WithData(const std::string& group, const char* last, const std::string& data) {
  // Three bytes of data give "~*b3W" and the bytes. Escaped swaps one byte for one, so the length
  // stays right when it runs afterwards.
  return group + std::to_string(data.size()) + last + data;
}

using Box = std::array<int, 4>;  // left, top, right, bottom
// Right and bottom lie one past the last black pixel, so their distance from left and top is the
// size.
inline Box BoxOf(const Bitmap& page) {
  const PixelRect box = InkBox(page);
  return {box.left, box.top, box.right, box.bottom};
}

class ConverterTest : public testing::Test {
 protected:
  ConverterTest() { pc.InstallServer(); }

  pcl::Result ConvertBytes(const std::string& file) {
    // The file must be in place before the call, as the converter gets just its path, in
    // `arguments`. The result is left in JOB.DCX.
    pc.Write("JOB.PCL", file);
    const pcl::Host host{[] { return int32_t{100'000}; },
                         [](uint16_t size) { return std::malloc(size); }, std::free,
                         [](pcl::PclStatus& s) { return !on_idle || on_idle(s); }};
    return pcl::PclConvert(arguments, status, host);
  }
  pcl::Result Convert(const std::string& job) { return ConvertBytes(Escaped(job)); }

  std::vector<Bitmap> Pages(const std::string& job) {
    EXPECT_EQ(Convert(job), pcl::Result::kDone) << job << ": " << status.message;
    return DcxPages(pc.Read("JOB.DCX"));
  }
  Bitmap Page(const std::string& job) {
    const std::vector<Bitmap> pages = Pages(job);
    EXPECT_EQ(pages.size(), 1u) << job;
    // A job without pages gives an empty bitmap, so the test reports the wrong count and goes on.
    return pages.empty() ? Bitmap() : pages[0];
  }

  // Each pair of jobs must draw the same pages, and not blank ones.
  void ExpectAlike(const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [job, plainer] : pairs) {
      // The leading reset makes both jobs printer data; without it, bare text would be taken for a
      // PC's.
      const std::vector<Bitmap> expected = Pages("~E" + plainer);
      EXPECT_TRUE(!expected.empty() && BoxOf(expected.back()) != Box{}) << plainer;
      EXPECT_EQ(Pages("~E" + job), expected) << job;
    }
  }

  TestPc pc;
  std::vector<std::string> arguments = {
      "C:\\TALVEX", "C:\\TALVEX\\JOB.PCL", "-FC:\\TD\\TYPE\\", "-WTALVEX.WID", "-Ipcl", "-Odcx",
      "-m-4"};
  pcl::PclStatus status;
  // The host's callback captures nothing, so it can reach this only as a static member. While it
  // is empty, jobs run on.
  static inline std::function<bool(pcl::PclStatus&)> on_idle;
};

// A call of the PCL converter, cut short where a job goes on for long.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pcl/converter.h"
#include "tests/support/test_pc.h"

namespace fuzz {

// A hang that never calls the host back is still a finding.
inline void ConvertJob(const TestPc& machine, std::string_view job) {
  static constexpr int kMostSteps = 100, kMostPages = 2;
  machine.Write("JOB.PCL", job);
  const std::string arguments[] = {"C:\\TALVEX", "JOB.PCL", "-FC:\\TD\\TYPE\\", "-WTALVEX.WID"};
  const pcl::Host host{[] { return int32_t{100'000}; },
                       [](uint16_t size) { return std::malloc(size); }, std::free,
                       [](pcl::PclStatus& status) {
                         return status.steps < kMostSteps && status.pages < kMostPages;
                       }};
  pcl::PclStatus status;
  status.interval = 0;
  pcl::PclConvert(arguments, status, host);
}

}  // namespace fuzz

/*
 * Runs each registered benchmark in a child process and prints the rows it reports. Registration
 * happens before main, which then goes through the benchmarks by name. Rows and failures go to a
 * saved copy of the standard output, since the ordinary one is discarded. A failed requirement
 * ends just the process it occurs in, and main counts the benchmark as failed.
 */
#include "bench/compare.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

#include "tests/support/test_pc.h"

namespace bench {
namespace {

int table = -1;  // the real standard output

// A local static is built on first use, so it exists even when another file registers a benchmark
// before this file's own globals are set up.
auto& Benchmarks() {
  static std::map<std::string, void (*)()> benchmarks;
  return benchmarks;
}

}  // namespace

bool Register(const char* name, void (*measure)()) {
  return Benchmarks().emplace(name, measure).second;
}

void Report(const Row& row) {
  const double ratio = row.ours / row.reference;
  dprintf(table, "%-44s %9.2f %9.2f %-3s %-26s %6.2f %5.1f%s\n", row.work.c_str(), row.ours,
          row.reference, row.unit.c_str(), row.against.c_str(), ratio, row.goal,
          ratio <= row.goal ? "" : "  missed");
}

std::vector<double> Seconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return times;
}

double MedianSeconds(int runs, const std::function<void()>& work) {
  return Percentile(Seconds(runs, work), 50);
}

std::pair<double, double> MedianSecondsInTurns(int runs, int stretch,
                                               const std::function<void()>& ours,
                                               const std::function<void()>& reference) {
  std::vector<double> our_times, reference_times;
  for (int done = 0; done < runs; done += stretch) {
    // The last turn may be shorter: 25 runs in stretches of 10 go as 10, 10 and 5.
    const int now = std::min(stretch, runs - done);
    std::ranges::copy(Seconds(now, ours), std::back_inserter(our_times));
    std::ranges::copy(Seconds(now, reference), std::back_inserter(reference_times));
  }
  return {Percentile(our_times, 50), Percentile(reference_times, 50)};
}

double Percentile(std::vector<double> figures, int percent) {
  std::ranges::sort(figures);
  // The rank is rounded up, then made an index: for 2001 figures and 50 percent it is 1001, so
  // index 1000, the middle one. There must be at least one figure, and `percent` must lie from 1
  // to 100.
  return figures[(figures.size() * percent + 99) / 100 - 1];
}

void Require(bool condition, const std::string& what) {
  if (condition) return;
  dprintf(table, "FAILED: %s\n", what.c_str());
  _exit(1);
}

// What the child writes to `figures` stays in its own memory. It therefore copies the bytes to a
// shared mapping, made before the child starts, and the parent fetches them from there once the
// child has ended well.
void FillInOwnProcess(Bytes figures, const std::function<void()>& work) {
  auto* const shared = static_cast<uint8_t*>(
      mmap(nullptr, figures.size(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  const auto measure = [&] {
    work();
    std::ranges::copy(figures, shared);
  };
  Require(InChildProcess(measure) == 0, "a measuring process");
  std::copy_n(shared, figures.size(), figures.begin());
  munmap(shared, figures.size());
}

}  // namespace bench

// With an argument, only the benchmarks whose names contain it.
int main(int argc, char** argv) {
  // This must come before freopen, which redirects the standard output itself.
  bench::table = dup(STDOUT_FILENO);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  dprintf(bench::table, "%-44s %9s %9s %-30s %6s %5s\n", "work", "ours", "reference", "", "ratio",
          "goal");
  int failed = 0;
  for (const auto& [name, measure] : bench::Benchmarks()) {
    if (argc > 1 && name.find(argv[1]) == name.npos) continue;
    if (InChildProcess(measure) == 0) continue;
    dprintf(bench::table, "FAILED: %s\n", name.c_str());
    ++failed;
  }
  return failed != 0;
}

// The benchmarks print one table. Each row is a figure of ours beside a reference that was measured
// in the same run, so that it means the same on any machine.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.h"

namespace bench {

struct Row {
  std::string work;
  double ours;
  double reference;
  std::string unit;     // of both
  std::string against;  // what the reference is
  double goal;          // ours should be at most this many times the reference
};
void Report(const Row& row);

// The time of each run, and the median of those.
std::vector<double> Seconds(int runs, const std::function<void()>& work);
double MedianSeconds(int runs, const std::function<void()>& work);
// Ours and the reference in turns, `stretch` runs at a time, so that both meet the same load on
// the machine; the median time of each.
std::pair<double, double> MedianSecondsInTurns(int runs, int stretch,
                                               const std::function<void()>& ours,
                                               const std::function<void()>& reference);
// The least figure that this share of them does not exceed.
double Percentile(std::vector<double> figures, int percent);

// A figure for work that went wrong means nothing: this ends the benchmark, and says why.
void Require(bool condition, const std::string& what);

// Runs `work` in a child process, for a fresh server, and returns its figures.
void FillInOwnProcess(Bytes figures, const std::function<void()>& work);
template <typename Work>
auto InOwnProcess(Work work) {
  decltype(work()) figures{};
  static_assert(std::is_trivially_copyable_v<decltype(figures)>);
  FillInOwnProcess({reinterpret_cast<uint8_t*>(&figures), sizeof figures},
                   [&] { figures = work(); });
  return figures;
}

bool Register(const char* name, void (*measure)());

}  // namespace bench

// Each runs in a process of its own, whose standard output is thrown away, and reports its rows.
#define BENCH_ROW(name)                                               \
  static void name();                                                 \
  static const bool name##_registered = bench::Register(#name, name); \
  static void name()

// The benchmarks print one table. Each row is a figure of ours beside a reference that was measured
// in the same run, so that it means the same on any machine.
#pragma once

#include <functional>
#include <string>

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

// The median time of a run, in seconds.
double MedianSeconds(int runs, const std::function<void()>& work);

// A figure for work that went wrong means nothing: this ends the benchmark, and says why.
void Require(bool condition, const std::string& what);

// Runs `work` in a child process, for a fresh server, and returns its figure.
double InOwnProcess(const std::function<double()>& work);

bool Register(const char* name, void (*measure)());

}  // namespace bench

// Each runs in a process of its own, whose standard output is thrown away, and reports its rows.
#define BENCH_ROW(name)                                               \
  static void name();                                                 \
  static const bool name##_registered = bench::Register(#name, name); \
  static void name()

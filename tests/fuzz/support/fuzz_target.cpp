#include "tests/fuzz/support/fuzz_target.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tests/support/test_pc.h"

// The linker's bounds of the counters in which the compiler has each edge of the code counted.
extern "C" uint8_t __start___sancov_cntrs[], __stop___sancov_cntrs[];
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace fuzz {
namespace {

constexpr std::string_view kSeparator = "\xF7|\xF7";
constexpr std::string_view kSeedsFlag = "--seeds=";

std::vector<std::string> seeds;

size_t CounterCount() { return __stop___sancov_cntrs - __start___sancov_cntrs; }

// Shared with the children.
void* ChildCounters() {
  static void* const counters =
      mmap(nullptr, CounterCount(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return counters;
}

// Not memcpy: the sanitizer's would take the counters for many objects, and object.
[[clang::no_sanitize("address", "undefined", "coverage")]] void CopyCounters(void* to,
                                                                             const void* from) {
  const size_t words = CounterCount() / sizeof(uint64_t);
  for (size_t i = 0; i < words; ++i) {
    static_cast<volatile uint64_t*>(to)[i] = static_cast<const uint64_t*>(from)[i];
  }
}

void RequireNoFailure() { Require(!testing::Test::HasFailure(), "an expectation failed"); }

[[noreturn]] void LeaveChild() {
  RequireNoFailure();
  CopyCounters(ChildCounters(), __start___sancov_cntrs);
  _exit(0);
}

// libFuzzer's alarm, which ends a hang and shows where it is, does not pass to a child.
void InheritAlarm(const itimerval& alarm) { setitimer(ITIMER_REAL, &alarm, nullptr); }

// The targets' standard output is closed, so a failure is told on the other stream.
class FailurePrinter : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& result) override {
    std::fprintf(stderr, "%s:%d: %s\n", result.file_name(), result.line_number(), result.message());
  }
};

}  // namespace

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

void Isolated(const std::function<void()>& body, bool (*may_exit)(int code)) {
  void* const counters = ChildCounters();
  itimerval alarm, no_alarm{};
  setitimer(ITIMER_REAL, &no_alarm, &alarm);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    InheritAlarm(alarm);
    on_exit(
        [](int code, void* accepts) {
          const auto may_exit = *static_cast<bool (**)(int)>(accepts);
          Require(may_exit && may_exit(code), "the program ended");
          LeaveChild();
        },
        &may_exit);
    body();
    LeaveChild();
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) continue;
  InheritAlarm(alarm);
  // The child has made the report and saved the input.
  if (status != 0) _exit(EXIT_FAILURE);
  CopyCounters(__start___sancov_cntrs, counters);
}

std::string_view Script::Take(size_t count) {
  const std::string_view taken = rest_.substr(0, count);
  rest_.remove_prefix(taken.size());
  return taken;
}

std::string_view Script::Field() {
  const std::string_view field = Take(rest_.find(kSeparator));
  Take(kSeparator.size());
  return field;
}

std::string Byte(int value) { return Raw(static_cast<uint8_t>(value)); }
std::string Word(int value) { return Raw(le16(value)); }
std::string Field(std::string_view contents) { return std::string(contents) += kSeparator; }

}  // namespace fuzz

// Fresh memory is what costs most here, in a child above all.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:malloc_context_size=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  testing::UnitTest::GetInstance()->listeners().Append(new fuzz::FailurePrinter);
  const std::vector<std::string>& seeds = fuzz::seeds = fuzz::SetUp();
  fuzz::RequireNoFailure();
  for (std::string_view argument : std::span(*argv, *argc)) {
    if (!argument.starts_with(fuzz::kSeedsFlag)) continue;
    const std::filesystem::path directory = argument.substr(fuzz::kSeedsFlag.size());
    for (size_t i = 0; i < seeds.size(); ++i) {
      WriteHostFile(directory / ("seed" + std::to_string(i)), seeds[i]);
    }
  }
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned chance) {
  constexpr size_t kGrowth = 16;
  std::minstd_rand random(chance);
  size = LLVMFuzzerMutate(data, size, max_size);
  for (int count = random() % (fuzz::SeedsPerMutation + 1); count > 0; --count) {
    const std::string& seed = fuzz::seeds[random() % fuzz::seeds.size()];
    if (size + seed.size() + kGrowth > max_size) break;
    std::copy(seed.begin(), seed.end(), data + size);
    size += LLVMFuzzerMutate(data + size, seed.size(), seed.size() + kGrowth);
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Run(AsText({data, size}));
  fuzz::RequireNoFailure();
  return 0;
}

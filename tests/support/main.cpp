// The programs keep their state in globals, so every test gets a process of its own. CTest starts
// one for each; a test program that is run by hand does the same for itself here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ProcessPerTest : public testing::EmptyTestEventListener {
  void OnTestProgramStart(const testing::UnitTest& tests) override {
    if (tests.test_to_run_count() <= 1) return;
    int failed = 0;
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *tests.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        if (test.should_run()) failed += !Passes(std::string(suite.name()) + "." + test.name());
      }
    }
    std::printf("%d passed, %d failed\n", tests.test_to_run_count() - failed, failed);
    std::fflush(stdout);
    _exit(failed > 0);
  }

  static bool Passes(const std::string& name) {
    std::fflush(stdout);
    if (fork() == 0) {
      const std::string program = testing::internal::GetArgvs().front();
      execl("/proc/self/exe", program.c_str(), "--gtest_brief=1",
            ("--gtest_filter=" + name).c_str(), nullptr);
      _exit(1);
    }
    int status = 0;
    wait(&status);
    if (status != 0) std::printf("FAILED: %s\n", name.c_str());
    return status == 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessPerTest);
  return RUN_ALL_TESTS();
}

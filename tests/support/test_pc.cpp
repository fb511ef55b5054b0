/*
 * Gives each test a scratch directory that stands for a PC, with drive letters as directories in
 * it, and names it to the programs through the environment. Host() turns DOS paths into paths
 * there; reading, writing and adding settings go through it. The free functions run shell commands
 * and child processes, and derive a loopback address from the process id.
 */
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/faults.h"
#include "platform/pc/host.h"

namespace fs = std::filesystem;

namespace {

// Memory is preferred: the server commits its files often, and a disk would set the tests' pace.
fs::path ScratchDir() {
  constexpr uint64_t kRoomNeeded = 1 << 30;
  struct statfs memory;
  // A TMPDIR that is set wins, since temp_directory_path() follows it.
  const bool usable = !std::getenv("TMPDIR") && statfs("/dev/shm", &memory) == 0 &&
                      memory.f_bavail * memory.f_bsize >= kRoomNeeded;
  return usable ? "/dev/shm" : fs::temp_directory_path();
}

}  // namespace

fs::path SourceDir() { return SOURCE_DIR; }
fs::path BuildDir() { return BUILD_DIR; }

std::string ReadHostFile(const fs::path& path) {
  std::ostringstream contents;
  // A missing or empty file only sets the fail bit of `contents`, which leaves the string empty.
  contents << std::ifstream(path, std::ios::binary).rdbuf();
  return contents.str();
}

void WriteHostFile(const fs::path& path, std::string_view contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

CommandResult RunCommand(const std::string& shell_command) {
  FILE* pipe = popen(shell_command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char block[4096];
  while (size_t n = std::fread(block, 1, sizeof block, pipe)) output.append(block, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

int InChildProcess(const std::function<void()>& body) {
  // Otherwise the child would inherit unwritten output and print it a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    body();
    std::fflush(nullptr);
    // _exit runs no destructors, so the child does not delete the directory that the parent's
    // TestPc still uses.
    _exit(testing::Test::HasFailure());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string LoopbackAddress(int station) {
  // A process id has at most 22 bits. Children keep their parent's addresses.
  static const unsigned process = getpid();
  // Process 1000 with station 1 gives 4001, which is 0x0FA1, and so the address 127.0.15.161.
  const unsigned host = process << 2 | station;
  return Format("127.%u.%u.%u", host >> 16 & 0xFF, host >> 8 & 0xFF, host & 0xFF);
}

TestPc::TestPc() {
  std::string name = ScratchDir() / "talvex-XXXXXX";
  if (!mkdtemp(name.data())) std::abort();
  root_ = name;
  fs::create_directories(root_ / "C/TALVEX");
  setenv("TALVEX_PC", name.c_str(), 1);
  setenv("TALVEX_ADDRESS", LoopbackAddress().c_str(), 1);
  setenv("GFAX", "C:\\GFAX", 1);
  pc::Boot();
}

TestPc::~TestPc() {
  // These are globals and would carry over into the next test in the same process.
  pc::FileHook = nullptr;
  pc::FreeSpaceOverride.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path TestPc::Host(std::string_view dos_path) const {
  std::string path = ToUpper(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() < 2 || path[1] != ':') return root_ / "C/TALVEX" / path;
  return root_ / path.erase(1, 1);
}

void TestPc::InstallServer(std::string_view settings) const {
  const fs::path source = BuildDir() / "pc";
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    const fs::path target = root_ / entry.path().lexically_relative(source);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else if (entry.path().extension() != ".EXE") {
      // Programs stay out, as ServerProcess runs a bare name from build/bin.
      fs::copy_file(entry, target, fs::copy_options::overwrite_existing);
    }
  }
  AddSettings(settings);
}

void TestPc::AddSettings(std::string_view settings) const {
  // The new lines go at the end. The last newline is added here, so callers need one only between
  // lines.
  if (!settings.empty()) Write("TALVEX.CFG", (Read("TALVEX.CFG") += settings) + "\n");
}

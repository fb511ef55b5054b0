// A PC of its own for each test, and a look at its files from the host's side.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

// Missing directories are made; a missing file reads as empty.
std::string ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, std::string_view contents);

struct CommandResult {
  int exit_code;
  std::string output;  // standard output
};
CommandResult RunCommand(const std::string& shell_command);

// Runs `body` in a child process and returns its exit code: 0 when it returned and no expectation
// failed in it. The programs' globals cannot be reset, so this is how a test gives a server an
// earlier life; and nothing is closed when the body returns, as if the power had been cut.
int InChildProcess(const std::function<void()>& body);

// A loopback address that no other running test has, so that all can use the same ports.
// `station` is 0..3.
std::string LoopbackAddress(int station = 0);

// A fresh directory with an empty C:\TALVEX. It is put into the environment with this test's
// loopback address, and booted; it goes when the test ends.
class TestPc {
 public:
  TestPc();
  TestPc(const TestPc&) = delete;
  TestPc& operator=(const TestPc&) = delete;
  ~TestPc();

  const std::filesystem::path& root() const { return root_; }

  // Puts the files of build/pc on it. `settings` are further lines for TALVEX.CFG.
  void InstallServer(std::string_view settings = {}) const;
  void AddSettings(std::string_view settings) const;

  // A path without a drive is taken from C:\TALVEX. Names are put in upper case.
  std::filesystem::path Host(std::string_view dos_path) const;
  std::string Read(std::string_view dos_path) const { return ReadHostFile(Host(dos_path)); }
  void Write(std::string_view dos_path, std::string_view contents) const {
    WriteHostFile(Host(dos_path), contents);
  }
  bool Has(std::string_view dos_path) const { return std::filesystem::exists(Host(dos_path)); }

 private:
  std::filesystem::path root_;
};

// compile_resources block|names OUTPUT SOURCE...: a step of the build.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "install/resources/compiler.h"

namespace {

// Runs the text compiler as a command: main feeds it each source in turn, then writes either the
// block or the header. Every failure goes through Fail, whose result becomes the exit code.
int Fail(const std::string& message) {
  std::cerr << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() < 3 || (arguments[0] != "block" && arguments[0] != "names")) {
    return Fail("usage: compile_resources block|names OUTPUT SOURCE...");
  }

  kq::Compiler compiler;
  for (auto path = arguments.begin() + 2; path != arguments.end(); ++path) {
    std::ifstream source(*path, std::ios::binary);
    if (!source) return Fail(*path + ": cannot be read");
    if (!compiler.Add(std::string(std::istreambuf_iterator(source), {}))) {
      return Fail(*path + ":" + compiler.error());
    }
  }

  // Made before the output is opened, so a faulty source or an overlong text leaves an existing
  // output as it was.
  const auto result = arguments[0] == "block" ? compiler.Block() : compiler.Names();
  if (!result) return Fail("The texts are too long for a resource block.");
  std::ofstream output(arguments[1], std::ios::binary);
  // The flush comes before the test, so that a write error still buffered shows in the exit code.
  return output << *result << std::flush ? 0 : Fail(arguments[1] + ": cannot be written");
}

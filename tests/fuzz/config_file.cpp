// TALVEX.CFG is read and written back, and the error map is read.

#include "server/core/config/config_file.h"

#include "server/core/config/error_map.h"
#include "server/core/config/server_config.h"
#include "server/core/startup/options.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/support/test_pc.h"

namespace fuzz {
namespace {

TestPc* machine;

std::string WrittenBack(std::string_view settings) {
  machine->Write(kConfigFile, settings);
  // Starting from the presets keeps settings of the last input out of this one's file.
  Config = {};
  PresetConfig();
  ReadConfig();
  WriteConfig();
  return machine->Read(kConfigFile);
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  machine->InstallServer();
  ServerDir = "C:\\TALVEX\\";
  const std::string shipped = machine->Read(kConfigFile);
  std::vector<std::string> seeds = {Field(shipped) + machine->Read("TALVEX.EMT")};
  const std::string every_key = WrittenBack(shipped);
  // Pieces of 130 characters start every 100, so neighbours share 30, and a line of up to 30
  // characters is whole in at least one.
  for (size_t at = 0; at < every_key.size(); at += 100) seeds.push_back(every_key.substr(at, 130));
  return seeds;
}

void Run(std::string_view input) {
  Script script(input);
  WrittenBack(script.Field());
  machine->Write("TALVEX.EMT", script.Field());
  // Entries read for the input before would otherwise still be there.
  ErrorMap.clear();
  ReadErrorMap();
}

}  // namespace fuzz

// A resource block is looked for in a file, alone or behind a program's image, and used.

#include "install/resources/compiler.h"
#include "install/ui/resource.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/support/test_pc.h"

namespace fuzz {
namespace {

using namespace std::string_literals;

TestPc* machine;

void UseResources() {
  ui::Screen screen;
  ui::LoadResource(screen, {.program_path = "C:\\TALVEX\\X.EXE", .file_name = "APP.DAT"});
  for (const int id : {0, 5, 517}) ui::FindHelpText(id);
  // This ends the program at the first number that the table lacks.
  for (int section = 0; section < 3; ++section) {
    for (int index = 0; index < 2; ++index) std::string(ui::ResString(section, index)).clear();
  }
  ui::FreeResource();
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  kq::Compiler compiler;
  for (const std::string section : {"0", "1", "2"}) {
    compiler.Add("section " + section + "\nkA" + section + " \"one\"\nkB" + section + " \"\"\n");
  }
  compiler.Add("help 5\n \"five\"\nhelp 517\n \"more\"\n");
  const std::string block = compiler.Block().value();
  return {block, "MZ\x20\0\1\0"s + std::string(26, 'x') + block};
}

void Run(std::string_view input) {
  machine->Write("APP.RSC", input);
  Isolated(UseResources, [](int code) { return code <= ui::kResBadTables; });
}

}  // namespace fuzz

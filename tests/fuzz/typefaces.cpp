// A typeface library, the index and the width table: as the installer reads them, and then as the
// PCL converter does.

#include "install/typeface/face_install.h"
#include "install/typeface/library.h"
#include "install/typeface/typeface_installer.h"
#include "platform/pc/dos.h"
#include "tests/fuzz/print_job.h"
#include "tests/fuzz/support/fuzz_target.h"

namespace fuzz {
namespace {

const std::string kDirectory = "C:\\TD\\TYPE\\";
// A library's tables come before its outlines, which are FreeType's to read.
constexpr size_t kLibraryHead = 700;

TestPc* machine;

void EmptyTheDirectory() {
  std::filesystem::remove_all(machine->Host(kDirectory));
  std::filesystem::create_directories(machine->Host(kDirectory));
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  machine->InstallServer();
  const std::string serif = machine->Read(kDirectory + "SERIF-R.TYP").substr(0, kLibraryHead);
  const std::string sans = machine->Read(kDirectory + "SANS-BI.TYP").substr(0, kLibraryHead);
  const std::string widths = machine->Read("TALVEX.WID").substr(0, 1500);
  EmptyTheDirectory();
  machine->Write(kDirectory + "A.TYP", serif);
  Require(InstallTypefaces(kDirectory) == TypefaceFailure::kNone, "the seed is a library");
  const std::string index =
      Field(machine->Read(kDirectory + "IF.FNT")) + Field(machine->Read(kDirectory + "IF.DSC"));
  return {Field(serif), Field(serif) + index, Field(sans) + index + widths};
}

void Run(std::string_view input) {
  EmptyTheDirectory();
  Script script(input);
  for (const char* name : {"A.TYP", "IF.FNT", "IF.DSC"}) {
    machine->Write(kDirectory + name, script.Field());
  }
  machine->Write("TALVEX.WID", script.Field());
  dos::ChangeDir("C:\\TALVEX");
  ConvertJob(*machine, "\033(s1p4101TA");
  ParseLibrary(kDirectory + "A.TYP", 32);
  InstallTypefaces(kDirectory);
  ReSynchronize(kDirectory, kDirectory);
}

}  // namespace fuzz

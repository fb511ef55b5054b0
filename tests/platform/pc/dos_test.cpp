/*
 * Exercises the DOS file layer against a real host directory tree that TestPc sets up for each
 * test. Most checks act through dos:: calls and then look at the host's files, or the other way
 * round, so both views have to agree. Faults are injected through pc::FileHook, and pc::Boot is
 * called again where the starting directory matters.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <array>

#include "base/format.h"
#include "platform/pc/faults.h"
#include "platform/pc/file.h"
#include "platform/pc/host.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

class Dos : public testing::Test {
 protected:
  TestPc pc;
};

TEST_F(Dos, NoPathLeavesItsDrive) {
  WriteHostFile(pc.root() / "SECRET", "outside");
  // The paths mix both kinds of slash, dots with trailing blanks, odd drive letters, a host path
  // and a NUL. The explicit length of 11 keeps the characters after the NUL, which a plain literal
  // would lose.
  for (const std::string& path : std::vector<std::string>{
           "..\\..\\SECRET", "../../SECRET", "\\..\\SECRET", "C:..\\..\\SECRET", ".:\\SECRET",
           "\\\\..\\SECRET", "\\.. \\SECRET", "\\...\\SECRET", pc.root() / "SECRET",
           std::string("\\..\0\\SECRET", 11), "C:\\C:\\..\\..\\SECRET"}) {
    EXPECT_EQ(dos::ReadWholeFile(path), std::nullopt) << path;
    EXPECT_FALSE(dos::Delete(path)) << path;
    EXPECT_EQ(dos::Create(path), dos::kNoHandle) << path;
  }
  EXPECT_EQ(ReadHostFile(pc.root() / "SECRET"), "outside");
  // Both slashes separate, "." is dropped, ".." cancels B, the trailing dot and blank go, and the
  // rest is put in upper case below the current directory.
  EXPECT_EQ(dos::FullPath("a/./b\\..\\c. "), "C:\\TALVEX\\A\\C");
}

TEST_F(Dos, NamesMatchInAnyCaseAndNewFilesArePrivate) {
  // The second directory is large enough for its listing to be kept.
  for (int others : {0, 100}) {
    const std::string name = Format("Mixed%d", others);
    const fs::path directory = pc.Host("") / name;
    fs::create_directory(directory);
    for (int i = 0; i < others; ++i) WriteHostFile(directory / Format("F%d.X", i), "");
    // Asking before the host creates the file means that a kept listing must notice the later
    // change.
    EXPECT_FALSE(dos::Exists(name + "\\late.txt"));
    WriteHostFile(directory / "Late.Txt", "text");
    EXPECT_EQ(dos::ReadWholeFile(name + "\\LATE.txt"), "text");

    ASSERT_TRUE(dos::File(dos::Create(name + "\\new.txt")));
    EXPECT_EQ(fs::status(directory / "NEW.TXT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(dos::FindFiles(name + "\\*.t?t"), ElementsAre("LATE.TXT", "NEW.TXT"));
    ASSERT_TRUE(dos::Rename(name + "\\new.txt", name + "\\a.txt"));
    EXPECT_THAT(dos::FindFiles(name + "\\*.txt"), ElementsAre("A.TXT", "LATE.TXT"));
  }
  // A question mark also matches no character at the end of a name, so three of them fit both "0"
  // and "100".
  EXPECT_THAT(dos::FindDirectories("MIXED???"), ElementsAre("MIXED0", "MIXED100"));
  // Only directories were made at this level, and FindFiles leaves those out.
  EXPECT_THAT(dos::FindFiles("*.*"), ElementsAre());
}

TEST_F(Dos, RefusesWhatDosRefuses) {
  pc.Write("A", "a");
  pc.Write("B", "b");
  EXPECT_FALSE(dos::Rename("A", "B"));
  ASSERT_TRUE(dos::SetAttributes("B", dos::kReadOnly));
  EXPECT_FALSE(dos::Delete("B"));
  EXPECT_EQ(dos::Create("B"), dos::kNoHandle);
  // LastError belongs to the latest failure, here the Create. The check of B's content then shows
  // that the refused Create did not empty the file.
  EXPECT_EQ(dos::LastError(), dos::Error::kAccessDenied);
  EXPECT_EQ(pc.Read("B"), "b");
  EXPECT_EQ(dos::Open("NOWHERE\\A", dos::kRead), dos::kNoHandle);
  EXPECT_EQ(dos::LastError(), dos::Error::kPathNotFound);

  const dos::File exclusive(dos::Open("A", dos::kRead | dos::kDenyAll));
  EXPECT_EQ(dos::Open("A", dos::kRead | dos::kDenyAll), dos::kNoHandle);
  dos::Handle last = 0;
  // Opens without closing until the handles run out. The last one granted is 254, so 255 is never
  // handed out as a handle.
  for (dos::Handle next; (next = dos::Open("A", dos::kRead)) != dos::kNoHandle;) last = next;
  EXPECT_EQ(last, 254);
  EXPECT_EQ(dos::LastError(), dos::Error::kTooManyOpenFiles);
}

TEST_F(Dos, WritingNothingCutsTheFileAndTextHasCrLf) {
  ASSERT_TRUE(dos::WriteTextFile("T", "one\ntwo\n"));
  EXPECT_EQ(pc.Read("T"), "one\r\ntwo\r\n");
  const dos::File file(dos::Open("T", dos::kReadWrite));
  // The file has 10 bytes, so four back from the end is 6. The empty write cuts it there and
  // leaves "one\r\nt".
  EXPECT_EQ(dos::Seek(file.handle(), -4, dos::Origin::kEnd), 6);
  EXPECT_EQ(dos::Write(file.handle(), {}), 0);
  EXPECT_THAT(*dos::ReadLines("T"), ElementsAre("one", "t"));

  ASSERT_TRUE(dos::SetFileTime(file.handle(), {0x8D0F, 0x2EC2}));
  EXPECT_THAT(*dos::GetFileTime(file.handle()), testing::FieldsAre(0x8D0F, 0x2EC2));
}

TEST_F(Dos, AnIoErrorIsCriticalAndAFullDiskIsAShortWrite) {
  // Static, because the handler captures nothing and can reach the list in no other way.
  static std::vector<dos::CriticalError> errors;
  dos::SetCriticalHandler([](const dos::CriticalError& error) {
    errors.push_back(error);
    // The error is stored before the count is tested, so the first two calls ask for a retry and
    // the third gives up. That makes three errors for one Write.
    return errors.size() < 3 ? dos::CriticalAction::kRetry : dos::CriticalAction::kFail;
  });
  const dos::File file(dos::Create("F"));
  pc::Fault fault = pc::Fault::kDiskFull;
  // The hook refers to the variable, so assigning to fault below changes what the next write
  // meets.
  pc::FileHook = [&](pc::FileOp, std::string_view) { return fault; };
  EXPECT_EQ(dos::Write(file.handle(), AsBytes("data")), 0);
  EXPECT_TRUE(errors.empty());

  fault = pc::Fault::kIoError;
  EXPECT_EQ(dos::Write(file.handle(), AsBytes("data")), -1);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].flags_and_drive, 0x0702);  // writing data on drive C
  EXPECT_EQ(errors[0].code, dos::CriticalError::kWriteFault);
}

TEST_F(Dos, ThePrinterIsAHostFileThatMayBeSwitchedOff) {
  WriteHostFile(pc.root() / "LPT1", "old ");
  {
    const dos::File printer(dos::Open("prn", dos::kReadWrite));
    ASSERT_TRUE(dos::OutputReady(printer.handle()));
    // Until raw mode is set, 0x1A ends the text and "gone" is dropped. In raw mode the same byte
    // is printed like any other.
    dos::Write(printer.handle(), AsBytes("cooked\x1Agone"));
    dos::SetRawMode(printer.handle());
    dos::Write(printer.handle(), AsBytes(" raw\x1A."));
  }
  EXPECT_EQ(ReadHostFile(pc.root() / "LPT1"), "old cooked raw\x1A.");

  fs::remove(pc.root() / "LPT1");
  // A directory in the file's place stands for a printer that is off: opening still works, but it
  // is not ready and writing fails. The name is taken as the device in spite of its path and
  // extension.
  fs::create_directory(pc.root() / "LPT1");
  const dos::File printer(dos::Open("C:\\TALVEX\\LPT1.TXT", dos::kWrite));
  ASSERT_TRUE(printer);
  EXPECT_FALSE(dos::OutputReady(printer.handle()));
  EXPECT_EQ(dos::Write(printer.handle(), AsBytes("x")), -1);
}

TEST_F(Dos, AProgramStartsInTheHostsDirectoryWhenThatIsOnADrive) {
  EXPECT_EQ(dos::CurrentDir(), "C:\\TALVEX");
  fs::create_directories(pc.root() / "elsewhere/sub");
  // A link named D in the root makes a drive D, so the host's directory elsewhere/sub is seen as
  // D:\SUB.
  fs::create_directory_symlink(pc.root() / "elsewhere", pc.root() / "D");
  fs::current_path(pc.root() / "elsewhere/sub");
  pc::Boot();
  EXPECT_EQ(dos::CurrentDir(), "D:\\SUB");
  // The host's root lies on no drive and the directory behind C:\TALVEX is removed, which leaves
  // the root of C as the starting point.
  fs::current_path("/");
  fs::remove(pc.Host(""));
  pc::Boot();
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_GT(dos::GetDiskSpace('d')->free, 0);
  EXPECT_FALSE(dos::GetDiskSpace('E'));
}

}  // namespace

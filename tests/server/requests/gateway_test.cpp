/*
 * Plays workstations that open, read, seek, write and delete files through the server's DOS calls,
 * and checks the data, the error codes and what is left on the drive. Library files are opened by
 * name, while the control file of an event is opened with a CAS call and then read with the same
 * DOS calls. A handle belongs to the user who opened it. The last two tests use up the handles on
 * purpose and check that queueing, uploading and sending still work.
 */
#include "tests/server/requests/request_test.h"

namespace {

class Gateway : public RequestTest {
 protected:
  Gateway() {
    pc.Write("LIB\\TERMS.TXT", "0123456789");
    pc.Write("PRIVATE\\PRICES.TXT", "secret");
  }

  // A plain name is looked up in the lib directory. The file in the dlp directory is opened below
  // under a leading asterisk, by a user with kRightPrivateLibrary.
  void StartWithLibraries() { Start("lib=C:\\TALVEX\\LIB\ndlp=C:\\TALVEX\\PRIVATE"); }

  static Answer Open(TestUser& user, std::string_view name, uint8_t mode = 0) {
    return user.Dos(DosCall::kOpen, mode, {}, AsBytes(name));
  }
};

// The packet class tells failure from success, not AX alone: a read at the end of a file fails
// with code 0.
MATCHER_P(FailsWith, code, "") {
  *result_listener << "carry " << static_cast<int>(arg.packet_class) << ", AX " << arg.ax.get();
  return arg.packet_class == PacketClass{1} && arg.ax == code;
}

TEST_F(Gateway, ReadsAndSeeksInLibraryAndControlFiles) {
  StartWithLibraries();
  TestUser& ann = Login("ANN");
  const Answer opened = Open(ann, "terms.txt");
  ASSERT_EQ(opened.packet_class, PacketClass{0});
  EXPECT_EQ(opened.length, 14u);
  // Mode 2 seeks from the end, and the two words, high one first, make -3. In the file of ten
  // bytes that is position 7, so the read gives the last three.
  EXPECT_EQ(ann.Dos(DosCall::kSeek, 2, {opened.ax, 0xFFFF, 0xFFFD}).ax, 7);
  EXPECT_EQ(ann.ReadAndClose(opened.ax), "789");

  const uint16_t control = ann.Call(Cas::kOpenFile, {Queued(ann), 0, 0}).bx;
  EXPECT_EQ(control >> 8, 1);
  // The destination number starts at byte 12 of the control file, so the seven bytes read from
  // there are the number that was queued.
  EXPECT_EQ(ann.Dos(DosCall::kSeek, 0, {control, 0, 12}).ax, 12);
  const Answer read = ann.Dos(DosCall::kRead, 0, {control, 7});
  // The length is ten more than the seven bytes asked for, so the data is cut to seven before it
  // is compared.
  EXPECT_EQ(read.length, 17u);
  EXPECT_EQ(AsText(read.data).substr(0, 7), "5551234");

  // 513 bytes are one more than this control file holds, and there is no seek mode 3. Both are
  // refused with 1 and leave the handle usable.
  EXPECT_THAT(ann.Dos(DosCall::kRead, 0, {control, 513}), FailsWith(1));
  EXPECT_THAT(ann.Dos(DosCall::kSeek, 3, {control}), FailsWith(1));
  EXPECT_EQ(ann.Dos(DosCall::kSeek, 2, {control}).ax, 512);
  EXPECT_THAT(ann.Dos(DosCall::kRead, 0, {control, 1}), FailsWith(0));
}

TEST_F(Gateway, ServesOnlyTheCallersOwnHandles) {
  StartWithLibraries();
  TestUser& ann = Login("ANN");
  TestUser& mallory = Login("MALLORY");
  const uint16_t file = Open(ann, "TERMS.TXT").ax;
  ann.Call(Cas::kOpenFile, {Queued(ann), 0, 0});
  // The range takes in the handles of control files, which have 1 in their high byte. Mallory gets
  // the same code for a handle of Ann's as for one that nobody has.
  for (uint16_t handle = 0; handle <= 0x201; ++handle) {
    for (const DosCall call : {DosCall::kRead, DosCall::kSeek, DosCall::kClose}) {
      ASSERT_THAT(mallory.Dos(call, 0, {handle, 1}), FailsWith(0x20)) << handle;
    }
  }
  // Reading from the first byte on shows that none of Mallory's seeks or closes reached Ann's
  // file.
  EXPECT_EQ(ann.ReadAndClose(file), "0123456789");
}

TEST_F(Gateway, LeadsToNoPrivateFile) {
  Start("lse=2");
  Queued(Login("ANN"));
  TestUser& mallory = Login("MALLORY");
  const std::string names[] = {"TALVEX.CFG",          "GRP00\\USR00001\\QRX0001H.001",
                               "DB\\USERS.DB",        "C:\\TALVEX\\GRP00\\USR00001\\QRX0001H.TCF",
                               "LIB\\..\\TALVEX.CFG", std::string(512, 'A')};
  for (const std::string& name : names) {
    // Relative, absolute, climbing and overlong names all give the same code, so the answer does
    // not tell which of them exist.
    EXPECT_THAT(Open(mallory, name), FailsWith(0x0302)) << name;
    EXPECT_EQ(mallory.Call(Cas::kOpenByPath, {}, AsBytes(name)).ax, 0xFCFE) << name;
  }
}

TEST_F(Gateway, ChangesTheLibraryOnlyForASupervisor) {
  StartWithLibraries();
  TestUser& ann = Login("ANN", kRightPrivateLibrary);
  TestUser& boss = Login("BOSS", kRightSupervisor);
  EXPECT_EQ(ann.ReadAndClose(ann.Call(Cas::kOpenByPath, {}, AsBytes("*PRICES.TXT")).bx), "secret");
  // The low bits of a DOS open mode ask for access, 1 for writing and 2 for both. The 0x40 is a
  // sharing bit and must not hide the wish to write.
  EXPECT_THAT(Open(ann, "TERMS.TXT", 0x41), FailsWith(5));
  EXPECT_THAT(Open(ann, "TERMS.TXT", 0x02), FailsWith(5));
  EXPECT_THAT(ann.Dos(DosCall::kDelete, 0, {}, AsBytes("TERMS.TXT")), FailsWith(5));

  const uint16_t file = Open(boss, "TERMS.TXT", 0x02).ax;
  // An upload writes over the start of the file and does not cut it, so the other eight bytes
  // stay.
  boss.Exchange(PacketClass::kUpload, 2, {file}, AsBytes("ab"));
  boss.Dos(DosCall::kClose, 0, {file});
  EXPECT_EQ(pc.Read("LIB\\TERMS.TXT"), "ab23456789");
  // Even a supervisor cannot delete by full path in the private library.
  EXPECT_THAT(boss.Dos(DosCall::kDelete, 0, {}, AsBytes("C:\\TALVEX\\PRIVATE\\PRICES.TXT")),
              FailsWith(0x0302));
  EXPECT_EQ(boss.Dos(DosCall::kDelete, 0, {}, AsBytes("TERMS.TXT")).packet_class, PacketClass{0});
  EXPECT_FALSE(pc.Has("LIB\\TERMS.TXT"));
}

TEST_F(Gateway, GreedyWorkstationsLeaveTheServerItsHandles) {
  StartWithLibraries();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  std::vector<TestUser*> greedy;
  for (int n = 0; n < 8; ++n) {
    greedy.push_back(&Login("U" + std::to_string(n)));
    for (int i = 0; i < 300; ++i) Open(*greedy.back(), "TERMS.TXT");
    EXPECT_THAT(Open(*greedy.back(), "TERMS.TXT"), FailsWith(4));
    // One user who has reached the limit must not have used up what the others need to open files.
    if (n == 0) {
      EXPECT_TRUE(ann.ReadFile(e, 1));
    }
  }
  // Empty date and time make the waiting fax due at once, so the server has to open its files
  // while the greedy users still hold theirs.
  ann.Reschedule(e, {}, {});
  EXPECT_EQ(RunUntilEnded(e), 0);

  greedy[0]->Dos(DosCall::kEndProgram);
  Queued(ann);
}

TEST_F(Gateway, FilesHeldOpenByOthersLeaveAnUploadItsHandles) {
  StartWithLibraries();
  std::vector<TestUser*> holders;
  for (int n = 0; n < 4; ++n) {
    holders.push_back(&Login("U" + std::to_string(n)));
    while (Open(*holders.back(), "TERMS.TXT").packet_class == PacketClass{0}) {
    }
  }
  TestUser& ann = Login("ANN");
  // Ann has no file open, so this is the limit that all users share and not one of her own.
  EXPECT_THAT(Open(ann, "TERMS.TXT"), FailsWith(4));

  // One who holds files of his own as well.
  const Fax fax = Later({{.contents = "one"}, {.contents = "two"}});
  std::vector<std::pair<TestUser*, EventId>> sent;
  for (TestUser* user : {&ann, holders[0]}) sent.emplace_back(user, Queued(*user, fax));
  // The holders let go before the files are read back, so that the reading cannot fail for want of
  // a handle.
  for (TestUser* holder : holders) holder->Dos(DosCall::kEndProgram);
  for (const auto& [user, e] : sent) EXPECT_EQ(user->ReadFile(e, 2), "two");
}

}  // namespace

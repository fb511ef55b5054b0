/*
 * Tests the phone-book calls as a workstation makes them. Requests are built byte by byte from
 * tagged items, sent through a logged-in user's Call(), and checked by result code, answer bytes
 * and the rows that SQLite sees. A browse is opened with the list of tags wanted, positioned with
 * kGet and then stepped with kNext; its handle belongs to the user who opened it. Most tests set
 * ANN, who has no special rights, against BOB, who may edit the phone book.
 */
#include "server/userdb/phone_book.h"
#include "base/format.h"
#include "platform/pc/faults.h"
#include "tests/server/userdb/userdb_test.h"

namespace {

using namespace std::string_literals;
using workstation::Answer;

constexpr Cas kOpen{144}, kClose{145}, kInfo{146}, kGet{147}, kNext{148}, kAdd{149}, kDelete{150},
    kAddMember{151}, kRemoveMember{152}, kList{153};

// Low byte first: 300 becomes 2C 01.
std::string Word(int n) { return {static_cast<char>(n), static_cast<char>(n >> 8)}; }
// A block has a 16-bit length after its tag, whereas a plain item has a single length byte.
// Neither length counts the tag or itself.
std::string Block(char tag, const std::string& items) { return tag + Word(items.size()) + items; }
std::string Short(char tag, int n) { return std::string{tag, 2} + Word(n); }
// The length includes the closing zero: "ANN" is sent as 4 bytes.
std::string Text(char tag, const std::string& text) {
  return std::string{tag, static_cast<char>(text.size() + 1)} + text + '\0';
}
std::string Name(const std::string& name) { return Text('\xC6', name); }
std::string Id(int id) { return Short('\xC5', id); }
std::string Status(int status) { return Short('\xCE', status); }
const std::string kFax = Block('\xE6', Text('\xCA', "555"));
const std::string kGroup = Short('\xC1', 2);

// The answer's length includes 10 bytes that are not data.
std::string Data(const Answer& answer) {
  return std::string(AsText(answer.data).substr(0, answer.length - 10));
}

class PhoneBookTest : public UserDbTest {
 protected:
  // The login order fixes the numbers used below: ANN has mailbox 1 and entry 2, BOB has mailbox 2
  // and entry 3, and the first entry that a test adds is 4.
  PhoneBookTest() {
    Start("svn=FAX1\ncco=46\naco=8\npxs=a");
    ann = &Login("ANN");
    bob = &Login("BOB", kRightEditPhoneBook);
  }

  static Answer Add(TestUser* user, const std::string& items) {
    return user->Call(kAdd, {}, AsBytes(Block('\xE3', items)));
  }
  // Returns the handle and drops the result code. Asking for the name alone is what lets NameIn()
  // read the answers.
  static uint16_t Open(TestUser* user, const std::string& tags = "\xC6") {
    return user->Call(kOpen, {}, AsBytes(Block('\xE1', tags))).bx;
  }
  static Answer Get(TestUser* user, uint16_t handle, const std::string& selector) {
    return user->Call(kGet, {.bx = handle}, AsBytes(Block('\xE4', selector)));
  }
  // Of an entry that was sent with only its name; else the result.
  static std::string NameIn(const Answer& answer) {
    // Skips the block's three-byte head and the name item's two, then stops at the name's closing
    // zero. A failure comes out as four hex digits, so that names and codes fit in one table of
    // expectations.
    return answer.ax == 0 ? Data(answer).substr(5).c_str() : Format("%04X", answer.ax.get());
  }
  static std::vector<int> Members(const Answer& answer) {
    std::vector<int> ids;
    for (int i = 0; i < answer.cx; ++i) ids.push_back(Load<le16>(answer.data, 2 * i));
    EXPECT_EQ(answer.length, 10 + 2 * ids.size());
    return ids;
  }

  TestUser *ann, *bob;
};

TEST_F(PhoneBookTest, AnEntryComesBackAsTheBrowseAsks) {
  const std::string voice = Block('\xE5', Text('\xC8', "1") + Text('\xCA', "777"));
  const Answer added =
      Add(ann, Name("SMITH") + kFax + voice + Text('\xC7', "Acme") + Short('\xC3', 9));
  ASSERT_EQ(added.ax, 0);
  EXPECT_EQ(Sql("PHONE", "SELECT * FROM PHONE WHERE Name = 'SMITH'"),
            "SMITH|1|4|1|1|Acme|NULL|NULL|555|1|NULL|777|25443|NULL|NULL|0|2003-06-02\n");
  // The items come in the order of the tags asked for. The length 0x0C is 8 bytes of name item and
  // 4 of type item.
  EXPECT_EQ(Data(Get(bob, Open(bob, "\xC6\xC1"), Id(added.bx))),
            "\xE3\x0C\x00\xC6\x06SMITH\x00\xC1\x02\x01\x00"s);

  const Answer opened = ann->Call(kOpen);
  const std::string codes = Text('\xC8', "46") + Text('\xC9', "8");
  EXPECT_EQ(opened.cx, 3);
  // Without a tag list, the answer describes the server's own entry. The position sent is the
  // record number less one: by name FAX1 is third, after ANN and BOB, and reports 2.
  EXPECT_EQ(Data(opened), Block('\xE2', Name("FAX1") + Block('\xE5', codes) + Block('\xE6', codes) +
                                            Short('\xC1', 1) + Short('\xC4', 2) + Id(32767)));
  const Answer info = ann->Call(kInfo);
  EXPECT_EQ(std::tuple(info.bx.low, info.bx.high, info.cx.get(), info.dx.get()),
            std::tuple(2, 25, 3, 1));
}

TEST_F(PhoneBookTest, GetsByPositionIdAndName) {
  ASSERT_TRUE(AddSharedEntry("ZED", "", {"", "", "1"}, {}, 0));
  Add(bob, Name("CY") + kFax + Status(0));
  Add(bob, Name("DI") + kFax + Status(3));
  const uint16_t handle = Open(ann);
  // By name the rows are ANN, BOB, CY, DI, FAX1 and ZED. Position 5 is the server's own entry, so
  // the next one, ZED, is given; 0xFFFF means the last, and 7 is past the end. A name also matches
  // by its beginning, so "B" finds BOB.
  for (const auto& [selector, name] : {
           std::pair{Short('\xC4', 1), "ANN"},
           {Short('\xC4', 2), "BOB"},
           {Short('\xC4', 5), "ZED"},
           {Short('\xC4', 0xFFFF), "ZED"},
           {Short('\xC4', 7), "F9FB"},
           {Id(2), "ANN"},
           {"\x0F\x04" + Id(3), "BOB"},
           {Id(99), "F9FB"},
           {Name("B"), "BOB"},
           {Name("ZZ"), "F9FB"},
           {Name("CY"), "F9FA"},
           {Name("DI"), "F9FA"},
           {Name("FAX1"), "F9FA"},
           {Short('\xC1', 1), "F9FC"},
           {"\xC6\x09"
            "AB"s,
            "F9FC"},
           {Name(std::string(90, 'A')), "F9FC"},
       }) {
    EXPECT_EQ(NameIn(Get(ann, handle, selector)), name) << testing::PrintToString(selector);
  }
}

TEST_F(PhoneBookTest, TwoBrowsesEachSeeTheirEntriesOnce) {
  Add(bob, Name("CY") + kFax + Status(0));
  Add(bob, Name("ZED") + kFax + Status(3));
  TestUser* users[] = {ann, bob};
  const uint16_t handles[] = {Open(ann), Open(bob)};
  EXPECT_EQ(ann->Call(kNext, {.bx = handles[0]}).ax, 0xF9F9) << "never positioned";

  std::string seen[2];
  for (int step = 0; step < 4; ++step) {
    // The two users take turns, so a position shared between browses would make them skip or
    // repeat entries. CY has status 0 and is passed over for ANN but not for its owner.
    for (int i : {0, 1}) {
      const Answer answer = step == 0 ? Get(users[i], handles[i], Short('\xC4', 1))
                                      : users[i]->Call(kNext, {.bx = handles[i]});
      seen[i] += NameIn(answer) + ' ';
    }
  }
  EXPECT_EQ(seen[0], "ANN BOB ZED F9F9 ");
  EXPECT_EQ(seen[1], "ANN BOB CY ZED ");
  // Running off the end left this browse at ZED, and cx = 1 steps backwards, over the server's
  // entry and CY, to BOB.
  EXPECT_EQ(NameIn(ann->Call(kNext, {.bx = handles[0], .cx = 1})), "BOB");
}

TEST_F(PhoneBookTest, AHandleIsItsOwnersAndClosesOnce) {
  // The 24 handles are one pool for all users: ANN takes every one, and BOB is then refused.
  for (int handle = 1; handle <= 24; ++handle) ASSERT_EQ(Open(ann), handle);
  EXPECT_EQ(bob->Call(kOpen).ax, 0xF9FF);
  for (uint16_t handle : {1, 0, 25, 0xFFFF}) {
    EXPECT_EQ(Get(bob, handle, Id(2)).ax, 0xF9FA);
    EXPECT_EQ(bob->Call(kNext, {.bx = handle}).ax, 0xF9FA);
    EXPECT_EQ(bob->Call(kClose, {.bx = handle}).ax, 0xF9FA);
  }
  for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(ann->Call(kClose, {.bx = 1}).ax, 0);
  EXPECT_EQ(bob->Call(kInfo).bx.low, 23);
  // Logging out gives back the 23 that are still open.
  ann->Logout();
  EXPECT_EQ(bob->Call(kInfo).bx.low, 0);
}

TEST_F(PhoneBookTest, RefusesMalformedAndOversizedData) {
  const std::string before = Sql("PHONE", "SELECT * FROM PHONE");
  // In turn: a block length of 0x7FFF, one of 101 where 13 bytes follow, a text item running past
  // the end, a nested block holding a bare tag, and a status one byte long instead of two.
  for (const std::string& data : {
           "\xE3\xFF\x7F" + Name("A") + kFax,
           '\xE3' + Word(101) + Name("A") + kFax,
           Block('\xE3', Name("A") + kFax + "\xC7\x09X"),
           Block('\xE3', Name("A") + kFax + Block('\xE5', "\xCA")),
           Block('\xE3', Name("A") + kFax + Id(2) + "\xCE\x01\x01"),
       }) {
    EXPECT_EQ(ann->Call(kAdd, {}, AsBytes(data)).ax, 0xF9FC);
  }
  EXPECT_EQ(Sql("PHONE", "SELECT * FROM PHONE"), before);
  for (const std::string& list : {"\xE1\xFF\x7F\xC6"s, Block('\xE1', std::string(32, '\xC6'))}) {
    EXPECT_EQ(ann->Call(kOpen, {}, AsBytes(list)).ax, 0xF9FC);
  }
  EXPECT_EQ(ann->Call(kInfo).bx.low, 0);

  const uint16_t id = Add(ann, Name(std::string(200, 'N')) + kFax).bx;
  EXPECT_EQ(NameIn(Get(ann, Open(ann), Id(id))), std::string(32, 'N'));
  // A list of 31 tags can be opened, one of 32 cannot. Here the answer is what fails: 31 names of
  // 35 bytes each would take 1085 bytes.
  EXPECT_EQ(Get(ann, Open(ann, std::string(31, '\xC6')), Id(id)).ax, 0xF9FC);
}

TEST_F(PhoneBookTest, AddsUpdatesAndDeletesAsRightsAllow) {
  const uint16_t mine = Add(ann, Name("MINE") + kFax + Status(0)).bx;
  const uint16_t shared = Add(bob, Name("SHARED") + kFax + Status(2)).bx;
  const uint16_t team = Add(bob, Name("TEAM") + kGroup).bx;
  // Codes by cause: F9E3 for a missing name or number, F9F8 for touching a group without the
  // right, F9FA for another's entry, F9E4 for an unknown ID and F9FE for a name already taken.
  for (const auto& [items, result] : {
           std::pair{kFax, 0xF9E3},
           {Name("X"), 0xF9E3},
           {Name("X") + kGroup, 0xF9F8},
           {Name("X") + kFax + Id(team), 0xF9F8},
           {Name("X") + kFax + Id(shared), 0xF9FA},
           {Name("X") + kFax + Id(99), 0xF9E4},
           {Name("ANN") + kFax + Id(mine), 0xF9FE},
           {Name("OURS") + kFax + Id(mine) + Status(0), 0},
       }) {
    EXPECT_EQ(Add(ann, items).ax, result) << testing::PrintToString(items);
  }

  const auto add_namesake = [&] {
    const Answer answer = Add(ann, Name("SHARED") + kFax);
    return std::pair<int, int>(answer.ax, answer.bx);
  };
  EXPECT_EQ(add_namesake(), (std::pair<int, int>(0xF9FE, shared)));
  // From here a user may reuse a name from someone else's entry, but not one of their own. With
  // F9FE, bx tells which entry is in the way, so the last call returns the ID just added.
  Config.dna = 1;
  const auto [result, id] = add_namesake();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(add_namesake(), std::pair(0xF9FE, id));

  EXPECT_EQ(ann->Call(kDelete, {.dx = shared}).ax, 0xF9FA);
  EXPECT_EQ(bob->Call(kDelete, {.dx = mine}).ax, 0);
  EXPECT_EQ(bob->Call(kDelete, {.dx = mine}).ax, 0xF9FB);

  // Writes to the tables fail while reads still work, so the calls get past their checks and fail
  // at the change itself.
  pc::FileHook = [](pc::FileOp op, std::string_view path) {
    return op == pc::FileOp::kWrite && path.ends_with(".DB") ? pc::Fault::kIoError
                                                             : pc::Fault::kNone;
  };
  EXPECT_EQ(Add(ann, Name("X") + kFax).ax, 0xF9FD);
  EXPECT_EQ(bob->Call(kDelete, {.dx = shared}).ax, 0xF9FD);
  EXPECT_EQ(bob->Call(kAddMember, {.cx = team, .dx = 2}).ax, 0xF9FD);
  pc::FileHook = nullptr;
}

TEST_F(PhoneBookTest, ALargeGroupListsEachMemberOnce) {
  const uint16_t team = Add(bob, Name("TEAM") + kGroup).bx;
  std::vector<int> expected;
  for (uint16_t member = 1; member <= 300; ++member) {
    ASSERT_EQ(bob->Call(kAddMember, {.cx = team, .dx = member}).ax, 0);
    if (member != 10) expected.push_back(member);
  }
  // The place is blanked and the others stay put. Members stand eight to a row, so row 1 keeps 9
  // and 11 to 16 around a NULL, and BFTflag still reads 300 with 299 members left.
  EXPECT_EQ(bob->Call(kRemoveMember, {.cx = team, .dx = 10}).ax, 0);
  EXPECT_EQ(bob->Call(kRemoveMember, {.cx = team, .dx = 10}).ax, 0xF9F2);
  EXPECT_EQ(Add(bob, Name("RENAMED") + kGroup + Id(team)).ax, 0);
  EXPECT_EQ(Sql("PHONE", "SELECT BFTflag FROM PHONE WHERE Type = 2"), "300\n");
  EXPECT_EQ(Sql("GROUP", "SELECT * FROM \"GROUP\" WHERE Seq = 1"),
            "4|1|9|NULL|11|12|13|14|15|16\n");

  // bx picks the page and a result of 1 says that more follow: 256 members, then the remaining 43.
  const Answer first = ann->Call(kList, {.bx = 0, .cx = team});
  const Answer second = ann->Call(kList, {.bx = 1, .cx = team});
  EXPECT_EQ(std::pair(first.ax.get(), second.ax.get()), (std::pair<uint16_t, uint16_t>(1, 0)));
  EXPECT_EQ(Members(first), std::vector(expected.begin(), expected.begin() + 256));
  EXPECT_EQ(Members(second), std::vector(expected.begin() + 256, expected.end()));

  EXPECT_EQ(bob->Call(kDelete, {.dx = team}).ax, 0);
  EXPECT_EQ(Sql("GROUP", "SELECT count(*) FROM \"GROUP\""), "0\n");
}

TEST_F(PhoneBookTest, APrivateGroupIsClosedToOthers) {
  const uint16_t team = Add(bob, Name("TEAM") + kGroup + Status(0)).bx;
  bob->Call(kAddMember, {.cx = team, .dx = 2});
  for (Cas function : {kAddMember, kRemoveMember, kList}) {
    // Three refusals: BOB's private group, entry 2, which is a person and no group, and an ID that
    // does not exist.
    EXPECT_EQ(ann->Call(function, {.cx = team, .dx = 2}).ax, 0xF9FA);
    EXPECT_EQ(ann->Call(function, {.cx = 2}).ax, 0xF9F3);
    EXPECT_EQ(ann->Call(function, {.cx = 99}).ax, 0xF9FB);
  }
  EXPECT_EQ(Members(bob->Call(kList, {.cx = team})), std::vector{2});
  // Removes the member rows behind the server's back, so that the group's entry no longer agrees
  // with them.
  Sql("GROUP", "DELETE FROM \"GROUP\"");
  EXPECT_EQ(bob->Call(kList, {.cx = team}).ax, 0xF9FD);
}

}  // namespace

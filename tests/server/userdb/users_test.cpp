#include "server/userdb/users.h"

#include "base/format.h"
#include "platform/pc/faults.h"
#include "server/core/events/event_tables.h"
#include "server/core/program.h"
#include "server/userdb/initdb.h"
#include "server/userdb/notices.h"
#include "server/userdb/profile.h"
#include "server/userdb/routing_pattern.h"
#include "tests/server/userdb/userdb_test.h"

namespace {

using LoginTest = UserDbTest;
using UsersTest = UserDbTest;

TEST_F(LoginTest, RegistersANewUser) {
  Start("deu=3\ndrb=5\ndsb=-1");
  pc.Write("GRP00\\USR00001\\STALE.001", "a predecessor's");
  ASSERT_EQ(TryLogin({.name = "ann", .password = "Ann's", .routing = "^12"}), 0);

  // What a newcomer proposes is a plain text, never a pattern.
  EXPECT_EQ(User("ANN", "*"), "ANN|1|^12|^12|0|5|-1|3|Ann's|2003-06-02|2003-06-02\n");
  EXPECT_EQ(Sql("PHONE", "SELECT Name, FaxN, Type, Status, Time FROM PHONE WHERE Owner = 1"),
            "ANN|{ANN}|4|2|25443\n");
  EXPECT_TRUE(std::filesystem::is_empty(pc.Host("GRP00\\USR00001")));
  EXPECT_EQ(std::tuple(Sessions[1].Mailbox, Sessions[1].Rights, Sessions[1].InBoard),
            std::tuple(1, 3, 5u));
  EXPECT_THAT(LogText(), HasSubstr("Login accepted (session #1)"));
}

TEST_F(LoginTest, RefusesWithTheReason) {
  Start("svn=FAX1\nreg=0\ndeu=4");
  Sql("USERS",
      "INSERT INTO USERS (Name, MBox, Password, Rights) VALUES ('ANN', NULL, 'Secret', NULL), "
      "('BAD', NULL, NULL, -1), ('FAX2', 8001, NULL, 0), ('SEVENTEEN_LETTERS', NULL, NULL, 0)");
  for (const auto& [name, password, result] : {
           std::tuple{"", "", 7},
           {"fax1", "", 7},
           {"FAX2", "", 7},
           {"NOBODY", "", 10},
           {"ANN", "SECRET", 11},
           {"BAD", "", 7},
           {"SEVENTEEN_LETTERS2", "", 7},
           {"SEVENTEEN_LETTERS", "any", 0},
           {"ann", "Secret", 0},
           {"ANN", "Secret", 3},
       }) {
    EXPECT_EQ(TryLogin({.name = name, .password = password}), result) << name;
  }
  EXPECT_EQ(OpenSessions, 2);
  EXPECT_EQ(User("ANN", "Rights, InBoard, OutBoard"), "4|-1|-1\n");
  EXPECT_THAT(LogText(), Not(HasSubstr("Secret")));

  Config.reg = 1;
  Config.deu = -1;
  EXPECT_EQ(TryLogin({.name = "NEW"}), 7) << "a negative word has every right's bit";
}

TEST_F(LoginTest, TheWideNameFieldTakesLongNames) {
  Program.user_name_width = 65;
  Start();
  EXPECT_EQ(TryLogin({.name = "Ann Smith@Marketing@Acme"}), 0);
  EXPECT_EQ(TryLogin({.name = "Bob Smith@Marketing Floor 2@Acme"}), 0);
  EXPECT_EQ(UserName(2), "BOB SMITH@MARKETING FLOOR 2@ACME");
  EXPECT_EQ(Sql("PHONE", "SELECT FaxN FROM PHONE WHERE Owner > 0"), "{ANN SMITH@MARKETING@ACME}\n")
      << "an address that does not fit gets no entry";
}

TEST_F(LoginTest, TakesOverASessionEvenWhenAllAreInUse) {
  Start();
  TestUser& first = Login("U0");
  for (int n = 1; n < 25; ++n) Login(Format("U%d", n));
  EXPECT_EQ(TryLogin({.name = "U25"}), 4);
  EXPECT_EQ(TryLogin({.name = "U0", .take_over = true}), 0);
  EXPECT_FALSE(first.link.connected);
  EXPECT_EQ(visitors.back().slot(), 1);
  EXPECT_EQ(OpenSessions, 25);
}

TEST_F(LoginTest, AUserWhoCannotBeStoredIsRefused) {
  Start();
  for (int failing = 1; failing <= 3; ++failing) {
    int writes = 0;
    pc::FileHook = [&](pc::FileOp op, std::string_view path) {
      const bool fails =
          op == pc::FileOp::kWrite && path.ends_with("USERS.DB") && ++writes == failing;
      return fails ? pc::Fault::kDiskFull : pc::Fault::kNone;
    };
    const std::string name = Format("U%d", failing);
    EXPECT_EQ(TryLogin({.name = name}), 5) << name;
    pc::FileHook = nullptr;
    EXPECT_EQ(TryLogin({.name = name}), 0) << name;
  }
  EXPECT_THAT(LogText(), testing::AllOf(HasSubstr("UserAppend="), HasSubstr("UserUpdate=")));
  EXPECT_EQ(Sql("USERS", "SELECT count(DISTINCT MBox) FROM USERS WHERE MBox < 8001"), "3\n");
}

TEST_F(LoginTest, MailboxesRunOutAt8000AndLowerOnesAreUsedAgain) {
  Start();
  Sql("USERS",
      "INSERT INTO USERS (Name, MBox) SELECT 'U' || value, value FROM generate_series(1, 7999)");
  EXPECT_EQ(Login("LAST").Mailbox(), 8000);
  EXPECT_EQ(TryLogin({.name = "LATE"}), 4);
  EXPECT_EQ(User("LATE", "Name"), "");
  ASSERT_TRUE(DeleteUser(17));
  EXPECT_EQ(Login("LATE").Mailbox(), 17);
}

TEST(RoutingPattern, KnowsItsDialectAndNothingElse) {
  const std::string many(20000, 'a');
  for (const auto& [pattern, text, found] : {
           std::tuple<const char*, std::string, bool>{"23", "1234", true},
           {"^23", "1234", false},
           {"23$", "1234", false},
           {"^1.*4$", "1234", true},
           {"^12+3?4$", "12224", true},
           {"^12+3", "13", false},
           {"^[0-3x]+[^0-3]$", "1x34", true},
           {"[]-]", "a-b", true},
           {"\\+49\\.", "+49.1", true},
           {"\\+49\\.", "+4901", false},
           {"a.", "Ab", false},
           {"(a|b){2}.", "ab.", false},
           {"(a|b){2}.", "(a|b){2}!", true},
           {"", "x", false},
           {"+49", "+49", false},
           {"a**", "a", false},
           {"[a", "[a", false},
           {"[z-a]", "m", false},
           {"a\\", "a\\", false},
           {"a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", many, false},
           {"a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*", many, true},
       }) {
    EXPECT_EQ(PatternFound(pattern, text), found) << pattern;
  }
}

TEST_F(UsersTest, RoutesByRoutingNamePatternAndFaxNameInThatOrder) {
  Start("svn=FAX1");
  const std::string full(32, '7');
  Sql("USERS",
      "INSERT INTO USERS (Name, MBox, Routing, RegExp, FaxName) VALUES "
      "('ZED', 1, '^B', 1, 'Sales'), ('BOB', 2, NULL, 1, 'B1'), ('CY', 3, 'BOB', 0, NULL), "
      "('AL', 4, '[', 1, NULL), ('DI', 5, '2$', 1, NULL), ('ED', NULL, '" +
          full + "', 0, NULL)");
  for (const auto& [text, mailbox] : {
           std::pair<std::string, int>{"BOB", 3},
           {"Bob", 2},
           {"B1", 1},
           {"B2", 5},
           {"Sales", 1},
           {"sales", 0},
           {"", 0},
           {full + "7", 0},
           {full, 6},
           {"fax1", 8001},
       }) {
    EXPECT_EQ(FindRecipient(text), mailbox) << text;
  }
  EXPECT_EQ(User("FAX1", "MBox"), "8001\n");
  EXPECT_TRUE(pc.Has("GRP00\\USR00003"));
}

TEST_F(UsersTest, AnswersFromTheSessionOrElseTheRow) {
  Start("dsb=6");
  TestUser& ann = Login("ANN", 3);
  Sql("USERS", "UPDATE USERS SET Rights = 9, OutBoard = 2147483648");
  EXPECT_EQ(std::pair(UserRights(1), UserSendBoards(1)), std::pair(uint16_t{3}, 6u));
  ann.Logout();
  EXPECT_EQ(std::pair(UserRights(1), UserSendBoards(1)), std::pair(uint16_t{9}, 0x80000000u));
  EXPECT_EQ(UserRights(2), 0);
  EXPECT_EQ(UserName(2), "Unknown");
}

TEST_F(UsersTest, SendsNotices) {
  Start();
  Login("ANN");
  Login("BOB").Logout();
  Notices.clear();
  NotifyAllUsers("all");
  NotifyUser(2, "one");
  NotifyUser(3, "nobody");
  for (const char* admins : {"", "A B", "C, D E"}) {
    Config.adm = admins;
    NotifyAdmins("adm");
  }
  EXPECT_THAT(Notices, testing::ElementsAre("ANN\tall", "BOB\tone", "A B\tadm", "C\tadm", "D\tadm",
                                            "E\tadm"));
}

TEST_F(UsersTest, DeletingAUserTakesAllThatIsTheirs) {
  Start();
  TestUser& boss = Login("BOSS", kRightSupervisor);
  const EventId e = Login("ANN").Submit({.destination = "555",
                                         .attachments = {{.contents = "Hello"}},
                                         .date = PackDate({2004, 1, 1})});
  ASSERT_TRUE(EventExists(e));
  Sql("PHONE",
      "INSERT INTO PHONE (Name, Owner, ID, Type) VALUES ('A', 2, 50, 2), ('B', 2, 51, 1), "
      "('C', 1, 52, 2)");
  Sql("GROUP", "INSERT INTO \"GROUP\" (ID, Seq) VALUES (50, 0), (50, 1), (52, 0)");

  EXPECT_EQ(boss.Call(Cas{175}, {.bx = 2}).ax, 0);
  EXPECT_THAT(Notices,
              testing::Contains("ANN\tTalvex: your fax server connection has been terminated"));
  EXPECT_EQ(OpenSessions, 1);
  EXPECT_FALSE(EventExists(e));
  EXPECT_FALSE(pc.Has("GRP00\\USR00002"));
  EXPECT_EQ(Sql("PHONE", "SELECT Name FROM PHONE WHERE Owner > 0"), "BOSS\nC\n");
  EXPECT_EQ(Sql("GROUP", "SELECT ID FROM \"GROUP\""), "52\n");

  for (uint16_t mailbox : {2, 0, 8001}) EXPECT_EQ(boss.Call(Cas{175}, {.bx = mailbox}).ax, 0xF9E1);
  EXPECT_EQ(Sql("USERS", "SELECT MBox FROM USERS ORDER BY 1"), "1\n8001\n");
}

TEST_F(UsersTest, ADeletedUsersBusyEventKeepsItsFilesAndItsMailboxNumber) {
  Start();
  const EventId e =
      Login("ANN").Submit({.destination = "555", .attachments = {{.contents = "Hi"}}});
  ASSERT_TRUE(RunUntil([&] { return OnBoard(e); }));
  ASSERT_TRUE(DeleteUser(1));
  SettleTables();
  EXPECT_EQ(Login("BOB").Mailbox(), 2);
  EXPECT_EQ(RunUntilEnded(e), 0);
}

// ---- Profiles

class ProfileTest : public UserDbTest {
 protected:
  // Leaves the reply in `profile`, and its registers in `answer`.
  uint16_t Call(TestUser& user, uint8_t function, uint16_t bx = 0, uint16_t direction = 0) {
    answer = user.Call(Cas{function}, {.bx = bx, .cx = direction}, BytesOf(profile));
    if (answer.ax == 0) profile = Load<UserProfile>(answer.data);
    return answer.ax;
  }

  UserProfile profile{};
  workstation::Answer answer{};
};

TEST_F(ProfileTest, ReadsStepThroughTheUsersAndPassTheServer) {
  Start("svn=FAX1");
  ASSERT_TRUE(AddUser("SMITHERS", "hidden", 7));
  TestUser& ann = Login("ANN");

  ASSERT_EQ(Call(ann, 192, 0), 0);
  EXPECT_EQ(profile.name.view(), "ANN");
  EXPECT_EQ(answer.cx, 1);
  for (const char* name : {"SMITH", "FAX1"}) {
    profile.name = name;
    ASSERT_EQ(Call(ann, 191), 0);
    EXPECT_EQ(profile.name.view(), "SMITHERS");
    EXPECT_EQ(answer.cx, 0);
  }
  EXPECT_EQ(std::tuple(profile.mailbox, profile.rights, profile.out_board_high,
                       profile.first_login.year, profile.first_login.month),
            std::tuple(1, 7, 0xFFFF, 2003, 6));
  EXPECT_EQ(AsText(BytesOf(profile.password)), std::string(16, '\0'));

  ASSERT_EQ(Call(ann, 173, 0xFFFF, 1), 0);
  EXPECT_EQ(answer.cx, 2);
  EXPECT_EQ(Call(ann, 173, 9), 0xFDFE);
  profile.name = "FAX1";
  EXPECT_EQ(Call(ann, 172, 0, 2), 0xFDFE);
  profile.name = "ZZ";
  EXPECT_EQ(Call(ann, 172), 0xFDFE);
}

TEST_F(ProfileTest, UsersChangeOnlyWhatIsTheirsToChange) {
  Start("rse=1");
  ASSERT_TRUE(AddUser("ANN", "sixteen-letters!", 0));
  Sql("USERS", "UPDATE USERS SET Routing = '12' WHERE MBox = 1");
  ASSERT_EQ(TryLogin({.name = "ANN", .password = "sixteen-letters!"}), 0);
  TestUser& ann = visitors.back();
  Login("BOB");

  ASSERT_EQ(Call(ann, 192, 1), 0);
  profile.rights = 0x7FFF;
  profile.out_board_low = 1;
  profile.fax_name = "Ann A";
  profile.routing = ".*";
  EXPECT_EQ(Call(ann, 190), 0);
  EXPECT_EQ(User("ANN", "Rights, OutBoard, FaxName, Routing, RegExp, Password"),
            "0|-1|Ann A|12|0|sixteen-letters!\n");

  Config.rse = 7;
  profile.routing = "^5";
  profile.name = "anna";
  EXPECT_EQ(Call(ann, 190), 0);
  EXPECT_EQ(User("ANNA", "MBox, Routing, RegExp"), "1|^5|0\n") << "a pattern is a supervisor's";
  for (const auto& [name, mailbox, result] :
       {std::tuple{"BOB", 1, 0xFEFB}, {"BOB", 2, 0xFEFB}, {"NEW", 0, 0xFEFB}, {" ", 1, 0xF9E3}}) {
    profile.name = name;
    profile.mailbox = mailbox;
    EXPECT_EQ(Call(ann, 190), result) << name;
  }
}

TEST_F(ProfileTest, ASupervisorAddsAndEditsUsers) {
  Start();
  TestUser& boss = Login("BOSS", kRightSupervisor);
  profile.name = "seventeen_letters";
  profile.rights = 5;
  profile.in_board_low = 1, profile.in_board_high = 2;
  profile.last_login = {1999, 12, 31};
  ASSERT_EQ(Call(boss, 190), 0);
  EXPECT_EQ(answer.bx, 2);
  EXPECT_EQ(User("SEVENTEEN_LETTERS", "MBox, Rights, InBoard, LastLogin"),
            "2|5|131073|1999-12-31\n");

  profile.in_board_low = 4, profile.in_board_high = 0;
  profile.out_board_low = 0x8000;
  ASSERT_EQ(Call(boss, 171), 0);
  EXPECT_EQ(User("SEVENTEEN_LETTERS", "InBoard, OutBoard"), "131076|-32768\n");

  const std::string before = Sql("USERS", "SELECT * FROM USERS");
  for (const auto& [name, mailbox, result] : {std::tuple{"SEVENTEEN_LETTERS2", 0, 0xFEFB},
                                              {"SEVENTEEN_LETTERS2", 2, 0xFEFB},
                                              {"BOSS", 0, 0xFEFB},
                                              {"OTHER", 8001, 0xFEFB},
                                              {"OTHER", 77, 0xFDFE}}) {
    profile.name = name;
    profile.mailbox = mailbox;
    EXPECT_EQ(Call(boss, 190), result) << name << ' ' << mailbox;
  }
  ASSERT_TRUE(AddUser("BOB", "secret", 0));
  ASSERT_EQ(Call(boss, 192, 3), 0);
  profile.rights = 9;
  ASSERT_EQ(Call(boss, 190), 0);
  EXPECT_EQ(User("BOB", "Rights, Password"), "9|secret\n") << "the password that was hidden stays";
  profile.password = "new";
  ASSERT_EQ(Call(boss, 190), 0);
  EXPECT_EQ(User("BOB", "Password"), "new\n");

  const std::string stored = Sql("USERS", "SELECT * FROM USERS");
  profile.name = "RENAMED";
  profile.mailbox = 2;
  pc::FileHook = [](pc::FileOp op, std::string_view path) {
    return op == pc::FileOp::kWrite && path.ends_with(".DB") ? pc::Fault::kIoError
                                                             : pc::Fault::kNone;
  };
  EXPECT_EQ(Call(boss, 190), 0xF9F6);
  pc::FileHook = nullptr;
  EXPECT_EQ(Sql("USERS", "SELECT * FROM USERS"), stored);
}

}  // namespace

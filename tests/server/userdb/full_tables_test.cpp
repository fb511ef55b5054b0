// At the limits of users, phone-book entries and audit rows, the work that comes again and again
// must go through the indexes. SQLite's own count of its steps tells whether it looked at every
// row.

#include "base/format.h"
#include "platform/tables/engine.h"
#include "server/userdb/audit.h"
#include "server/userdb/schema.h"
#include "server/userdb/users.h"
#include "tests/server/userdb/userdb_test.h"

namespace {

constexpr int kEntries = 32000;
constexpr int kAuditRows = 100'000;
// A search through an index with its row read, a few times over.
constexpr int64_t kFewSteps = 1000;

class FullTablesTest : public UserDbTest {
 protected:
  FullTablesTest() {
    EXPECT_EQ(InChildProcess([&] {
                Start();
                Stop();
              }),
              0);
    Sql("USERS",
        Format("INSERT INTO USERS (Name, MBox, Rights) SELECT printf('USER%%04d', value), value, 0 "
               "FROM generate_series(1, %d)",
               kMaxUsers));
    Sql("PHONE",
        Format(
            "INSERT INTO PHONE (Name, Owner, ID, Type, Status, FaxN) SELECT printf('ENTRY%%05d', "
            "value), 1 + value %% %d, value, 1, 1, '555' FROM generate_series(1, %d)",
            kMaxUsers, kEntries));
    Sql("AUDIT", Format("INSERT INTO AUDIT (ID) SELECT printf('%%08d', value) "
                        "FROM generate_series(1, %d)",
                        kAuditRows));
    Start();
  }

  // What the work costs once it has been done before.
  static int64_t StepsOf(const std::function<void(int turn)>& work) {
    work(0);
    const int64_t before = tables::StepsTaken();
    work(1);
    return tables::StepsTaken() - before;
  }
};

TEST_F(FullTablesTest, RepeatedWorkGoesThroughTheIndexes) {
  ASSERT_EQ(UserCount(), kMaxUsers);
  TestUser& ann = Login("USER0001");
  const uint16_t browse = ann.Call(Cas{144}).bx;
  ControlFile header{};

  const std::pair<const char*, std::function<void(int)>> kWork[] = {
      {"a login",
       [&](int turn) {
         TestUser user;
         EXPECT_EQ(user.Login({.name = Format("user%04d", 4000 + turn)}), LoginResult::kAccepted);
         user.Logout();
       }},
      {"a user by mailbox",
       [&](int turn) { EXPECT_EQ(UserName(7000 + turn), Format("USER%04d", 7000 + turn)); }},
      {"a browse step with its record number",
       [&](int turn) {
         const uint16_t position = 20000 + turn;
         const uint8_t selector[] = {0xE4, 4, 0, 0xC4, 2, LowByte(position), HighByte(position)};
         EXPECT_EQ(ann.Call(Cas{147}, {.bx = browse}, selector).ax, kDone);
         const workstation::Answer next = ann.Call(Cas{148}, {.bx = browse});
         EXPECT_EQ(next.ax, kDone);
         // The next entry's record number is one higher, and its position one lower than that.
         const std::string position_item = {'\xC4', 2, char(LowByte(position)),
                                            char(HighByte(position))};
         EXPECT_THAT(std::string(AsText(next.data)), HasSubstr(position_item));
       }},
      {"an audit row",
       [&](int turn) {
         WriteAudit(header, 0, 1, 1, 1, false);
         EXPECT_EQ(header.audit_number, kAuditRows + 1 + turn);
       }},
  };
  for (const auto& [what, work] : kWork) {
    const int64_t steps = StepsOf(work);
    EXPECT_LT(steps, kFewSteps) << what;
    RecordProperty(what, std::to_string(steps));
  }

  // The measure sees a search that has no index to go by.
  EXPECT_GT(StepsOf([](int) { Users.Find(Users.fax_name, "NOBODY"); }), kMaxUsers);
}

}  // namespace

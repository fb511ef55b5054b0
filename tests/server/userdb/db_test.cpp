/*
 * Exercises the table wrapper on a small "people" table keyed by name. Values go into a cursor's
 * record buffer through a field or its handle, Append() writes that buffer out, and moves fill it
 * again; the tests pin down which calls leave the buffer as it was.
 */
#include "server/userdb/db.h"

#include <gtest/gtest.h>

#include "platform/tables/engine.h"
#include "tests/support/table_files.h"

namespace {

class WrapperTest : public testing::Test {
 protected:
  static TableRef OpenPeople() {
    const tables::Field fields[] = {
        {"Name", tables::Alpha(4)}, {"Team", tables::kShort}, {"Born", tables::kDate}};
    EXPECT_TRUE(TableRef::Create("people", fields, false).Ok());
    EXPECT_EQ(tables::AddPrimaryKey("people", 1), 0);
    return TableRef("people", false);
  }

  void Add(const char* text) {
    cursor.PutText(name, text);
    ASSERT_EQ(cursor.Append(), 0);
  }

  // The order of these members matters: the table is created on the test PC, and the fields and
  // the cursor are then built from the table.
  TestPc pc;
  TableRef table = OpenPeople();
  FieldRef name{table, "Name"}, team{table, "TEAM"}, born{table, "Born"};
  TableCursor cursor{table};
};

TEST_F(WrapperTest, ValuesTravelThroughTheBufferByHandleOrByField) {
  cursor.PutAlphaAt(name.Handle(), "SMITH");
  cursor.PutShortAt(team.Handle(), -2);
  cursor.PutLongAt(born.Handle(), 719163);
  // Both refused puts leave the buffer alone, so the row keeps day 719163, which is 1970-01-01,
  // and team -2.
  EXPECT_NE(cursor.PutDateAt(born.Handle(), {1994, 2, 30}), 0);
  EXPECT_NE(cursor.PutAlpha(team, "text"), 0);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(cursor.Append(), 0);
  // The buffer survives the first Append, so this one offers the same key again.
  EXPECT_EQ(cursor.Append(), 97);
  EXPECT_EQ(Sqlite3(pc.Host("PEOPLE.DB"), "SELECT * FROM PEOPLE"), "SMIT|-2|1970-01-01\n");

  cursor.PutBlankAt(born.Handle());
  EXPECT_TRUE(born.IsBlank());
  EXPECT_EQ(cursor.SearchFieldAt(team.Handle(), SearchMode::kFirst), 0);
  EXPECT_TRUE(born.IsBlank()) << "a search reads nothing";
  cursor.GetRecord();
  EXPECT_FALSE(born.IsBlank());
  EXPECT_EQ(cursor.GetDateAt(born.Handle())->year, 1970);
  EXPECT_EQ(cursor.GetLong(born), 719163);
  EXPECT_TRUE(FieldRef(table, "Age").Failed());
}

TEST_F(WrapperTest, AMoveReadsUnlessItFailsAndASecondBufferLeavesTheFirstAlone) {
  for (const char* text : {"EVE", "ANN"}) Add(text);
  cursor.PutText(name, "BOB");
  // There is no BOB, so the cursor lands on EVE, the second of two rows, although the result is
  // not 0.
  EXPECT_EQ(cursor.SearchKey(1, SearchMode::kClosest), 89);
  EXPECT_EQ(cursor.RecordNumber(), 2);

  cursor.Last();
  EXPECT_NE(cursor.Next(), 0);
  EXPECT_FALSE(cursor.Ok());
  TableCursor second = cursor.SecondBuffer();
  second.First();
  EXPECT_EQ(second.GetAlpha(name), "ANN");
  EXPECT_EQ(cursor.GetAlpha(name), "EVE");
}

}  // namespace

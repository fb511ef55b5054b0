/*
 * Checks two billing validators, each set up from files that the test writes first. The Trs checks
 * return a sum of bits, 1 for the user, 2 for the client and 4 for the matter, or -1 when a table
 * cannot be read; the Psg checks return one negative code for the first thing wrong.
 */
#include "server/userdb/billing.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "server/core/config/server_config.h"
#include "tests/support/table_files.h"

namespace {

// The text "12" gives 6 because client and matter are both missing. With a dot as delimiter,
// "1/2/3" is one user field that is not all digits, hence 1 + 2 + 4 = 7. USERMAX=0 drops the user
// field, so "2/3" is client and matter.
TEST(TrsBilling, ChecksLengthsAndDigitsAsTheOptionsSay) {
  TestPc pc;
  ASSERT_TRUE(InitTrsBilling()) << "without a file the defaults hold";
  for (const auto& [options, text, bits] : {
           std::tuple{"", "12/345-6", 0},
           {"", "12345678901/345/6", 1},
           {"", "12", 6},
           {"", "12#3X/6/more", 2},
           {"", "1/2/123456789", 4},
           {"client type = alpha\r\n", "12/3x/6", 0},
           {"CLIENTTYPE=A", "12/3x/6", 2},
           {"DELIMITER=.\n", "1.2.3", 0},
           {"DELIMITER=.\n", "1/2/3", 7},
           {"DELIMITER=\nUSERMIN=x\n", "/2/3", 1},
           {"USERMIN=-3\nUSERMAX=0\n", "2/3", 0},
           {"USERMIN=4\nUSERMAX=2\n", "1234/2/3", 0},
           {"CLIENTMAX=20\n", "1/12345678901234567/3", 2},
           {"MATTERMAX=12\n", "1/2/123456789", 4},
           {"MATTERMAX=12\nCLIENTMAX=12\n", "1/2/123456789012", 0},
           {"MATTERMIN=12\n", "1/2/12345678", 0},
       }) {
    // Each round must start from the defaults again: the user "1" passes in the row after
    // USERMIN=4.
    pc.Write("VALOPT.PRM", options);
    ASSERT_TRUE(InitTrsBilling());
    EXPECT_EQ(CheckTrsBilling(text), bits) << options << text;
  }
}

TEST(TrsBilling, LooksCodesUpInTheBillingSystemsTables) {
  TestPc pc;
  Config.dba = "C:\\BILL\\";
  pc.Write("C:\\BILL\\VALOPT.PRM", "FIELDS=UCM\nUSERTYPE=A\nCLIENTMAX=4\nMATTERMAX=3\n");
  const auto users = pc.Host("C:\\BILL\\VALUSER.DB");
  WriteParadoxTable(users, "UKey", 10, {"ANN       "});
  EXPECT_FALSE(InitTrsBilling()) << "one table is missing";
  // A row holds the client padded with zeros to CLIENTMAX, then the matter padded to MATTERMAX:
  // "10/1" becomes "0010" and "0010001". The row "0020007" has no "0020" beside it, yet "20/7"
  // passes; "10/7" costs only the matter bit because "0010" exists.
  WriteParadoxTable(
      pc.Host("C:\\BILL").string() + "/valcm.db", "CMKey", 32,
      {Format("%-32s", "0010"), Format("%-32s", "0010001"), Format("%-32s", "0020007")});
  ASSERT_TRUE(InitTrsBilling());

  for (const auto& [text, bits] : {std::pair{"ann/10/1", 0},
                                   {"ANN/20/7", 0},
                                   {"AN/10/1", 1},
                                   {"ANN/10/7", 4},
                                   {"ANN/15/1", 6},
                                   {"BOB/99/1", 7}}) {
    EXPECT_EQ(CheckTrsBilling(text), bits) << text;
  }

  // The tables change under a running validator, with no new InitTrsBilling before the later
  // checks.
  WriteHostFile(users, "being rewritten");
  EXPECT_EQ(CheckTrsBilling("BOB/10/1"), -1);
  WriteParadoxTable(users, "UKey", 10, {"BOB       "});
  EXPECT_EQ(CheckTrsBilling("BOB/10/1"), 0);
  TermTrsBilling();
}

// A later line overrides an earlier one with the same key. "DL=/" has no line end and does not
// take effect, so "123/A1" counts as one field, -614. With UM=O the text is the account alone,
// which is why "123" then fails with -617.
TEST(PsgBilling, ChecksTwoFieldsAgainstTheirMasks) {
  TestPc pc;
  const std::string both = "UM=S\r\nAM=S\r\nUS=##%\r\nAS=@?-* \r\n";
  for (const auto& [file, text, result] : {
           std::tuple{both, "123,A1", 0},
           {both, "12,abc4", 0},
           {both, "1,A1", -616},
           {both, "1234,A1", -616},
           {both, "123,11", -617},
           {both, "123,A12", -617},
           {both, "123,A1B2C", -617},
           {both, "123,", -617},
           {both, "123", -614},
           {both, ",A1", -615},
           {both + "DL:/x\n", "123/A1", 0},
           {both + "DL=/", "123/A1", -614},
           {both + "US=X\n", "X,A1", -616},
           {both + "UM=O\n", "A1", 0},
           {both + "UM=O\n", "123", -617},
           {both + "AM=O\n", "123", 0},
           {both + "UM=O\nAM=O\n", "", 0},
           {both + std::string(83, ' ') + "AM=O\n", "123", 0},
       }) {
    pc.Write("C:\\SDSVAL.CFG", file);
    ASSERT_TRUE(InitPsgBilling());
    EXPECT_EQ(static_cast<int>(CheckPsgBilling(text)), result) << file << text;
  }
}

TEST(PsgBilling, NeedsAFileWithBothModes) {
  TestPc pc;
  EXPECT_FALSE(InitPsgBilling());
  pc.Write("C:\\SDSVAL.CFG", "UM=X\nAM=S\n");
  EXPECT_FALSE(InitPsgBilling());
  EXPECT_EQ(CheckPsgBilling("1,2"), PsgResult::kNoSettings);
}

}  // namespace

// The billing systems' option files and Paradox tables, and a billing text to check against them.

#include "server/userdb/billing.h"

#include "base/format.h"
#include "server/core/config/server_config.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/support/table_files.h"

namespace fuzz {
namespace {

TestPc* machine;

// Reads back the bytes of a table written to disk, so that the seeds hold whole files. Each row
// must fill `width`: "ANN" is followed by seven blanks.
std::string Table(const char* key, int width, const std::vector<std::string>& rows) {
  WriteParadoxTable(machine->Host("SEED.DB"), key, width, rows);
  return machine->Read("SEED.DB");
}

}  // namespace

std::vector<std::string> SetUp() {
  machine = new TestPc;
  Config.dba = "C:\\TALVEX\\";
  const std::string users = Table("UKey", 10, {"ANN       ", "BOB       "});
  // "0010001" has seven characters, as many as CLIENTMAX=4 and MATTERMAX=3 allow together.
  const std::string matters =
      Table("CMKey", 32, {Format("%-32s", "0010"), Format("%-32s", "0010001")});
  // The fields stand in the order in which Run takes them: text, options, users, matters.
  return {Field("ann/10/1") + Field("FIELDS=UCM\nUSERTYPE=A\nCLIENTMAX=4\nMATTERMAX=3\n") +
              Field(users) + Field(matters),
          Field("bob/1/1") + Field("FIELDS=U\nUSERTYPE=A\n") + Field(users),
          Field("1.2.3") + Field("DELIMITER=.\nUSERMIN=1\nclient type = alpha\nMATTERMIN=1\n"),
          Field("123/A1") + Field("UM=S\r\nAM=S\r\nUS=##%\r\nAS=@?-* \r\nDL=/\r\n")};
}

void Run(std::string_view input) {
  Script script(input);
  const std::string_view text = script.Field();
  const std::string_view options = script.Field();
  // One input serves both billing systems, so the same options go into both files.
  machine->Write("VALOPT.PRM", options);
  machine->Write("C:\\SDSVAL.CFG", options);
  machine->Write("VALUSER.DB", script.Field());
  machine->Write("VALCM.DB", script.Field());
  // The Term calls follow even a failed Init, so that nothing it had loaded stays for the next
  // input.
  if (InitTrsBilling()) CheckTrsBilling(text);
  TermTrsBilling();
  if (InitPsgBilling()) CheckPsgBilling(text);
  TermPsgBilling();
}

}  // namespace fuzz

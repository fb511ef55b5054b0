/*
 * Creates, opens, synchronises and closes the four tables that the user database keeps in global
 * objects. CreateDatabases and OpenDatabases both start the engine first, with the order that
 * SetSortOrder last chose. Opening then goes through indexes, tables and layout checks, and stops
 * at the first failure, which has been recorded by the time its step number is returned.
 * SettleTables and ScanQueue derive the number counters from what the tables hold.
 */
#include "server/userdb/initdb.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/pc/dos.h"
#include "platform/tables/engine.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_loader.h"
#include "server/core/failure.h"
#include "server/core/files/file_layer.h"
#include "server/core/log.h"
#include "server/core/startup/options.h"
#include "server/userdb/phone_entries.h"
#include "server/userdb/user_rows.h"
#include "server/userdb/users.h"

namespace {

// What TALVEX.ERR gets.
enum FailureCode : uint16_t {
  kDefaultsFailed = 25,
  kNetInitFailed = 26,
  kUsersIndexFailed = 27,
  kUsersOpenFailed = 28,
  kAuditOpenFailed = 29,
  kPhoneIndexFailed = 30,
  kPhoneOpenFailed = 31,
  kGroupOpenFailed = 32,
  kOldUsersLayout = 33,
  kUsersMissing = 34,
  kUsersCreationFailed = 35,
  kAuditCreationFailed = 36,
  kPhoneCreationFailed = 37,
  kGroupCreationFailed = 38,
  kUsersKeyFailed = 39,
  kUsersIndexCreationFailed = 40,
  kPhoneKeyFailed = 41,
  kPhoneIndexCreationFailed = 42,
  kGroupKeyFailed = 43,
};
// Added to an engine error before it is recorded, so that error 5 becomes 2005. Failures without
// an engine error are recorded with 0.
constexpr uint16_t kEngineDetailBase = 2000;

constexpr int16_t kSingleUser = 1;  // key nos

// Read only by InitEngine, so a later change has no effect until the engine is initialised again.
tables::SortOrder sort_order = tables::SortOrder::kAscii;

std::string UsersPath() { return dos::JoinPath(Config.dbu, "USERS"); }
std::string AuditPath() { return dos::JoinPath(Config.dba, "AUDIT"); }
std::string PhonePath() { return dos::JoinPath(Config.dbp, "PHONE"); }
std::string GroupPath() { return dos::JoinPath(Config.dbp, "GROUP"); }

using Reporter = void (*)(const char* format, ...);

// Each of these reports and records an engine error, and returns whether there was none.
bool Initialised(const std::string& what, tables::Code result, FailureCode code) {
  if (!result) return true;
  Log("ERROR: %s Database initialization error: %d", what.c_str(), result);
  FatalError(code, kEngineDetailBase + result);
  return false;
}

bool Created(const std::string& path, tables::Code result, FailureCode code,
             Reporter report = Print) {
  if (!result) return true;
  report("ERROR: %s Database creation error: %d", path.c_str(), result);
  FatalError(code, kEngineDetailBase + result);
  return false;
}

// ---- Creating

bool CreateTable(const std::string& path, const Layout& layout, FailureCode code) {
  tables::Code result = tables::DeleteTable(path);
  // The TableRef is a temporary, so the new table is closed again after this statement. The key
  // and index steps reach it by its path.
  if (!result) result = TableRef::Create(path, layout.Fields(), false).LastError();
  return Created(path, result, code);
}

bool CreateTables() {
  return CreateTable(UsersPath(), UsersTable(), kUsersCreationFailed) &&
         CreateTable(AuditPath(), AuditTable(), kAuditCreationFailed) &&
         CreateTable(PhonePath(), PhoneTable(), kPhoneCreationFailed) &&
         CreateTable(GroupPath(), GroupTable(), kGroupCreationFailed);
}

// The journal beside a table may hold its newest rows, so it stays.
void DeleteIndexFiles(const std::string& path) {
  // Keeps the separator: "D:\DATA\USERS" gives "D:\DATA\". For a bare name, npos + 1 wraps to 0
  // and the directory is empty.
  const std::string directory = path.substr(0, path.find_last_of("\\/:") + 1);
  for (const std::string& name : dos::FindFiles(path + ".*")) {
    if (tables::IsTableFile(name)) continue;
    const std::string file = directory + name;
    Print("Delete: %s -- status=%d\n", file.c_str(), UnlinkFile(file) ? 0 : -1);
  }
}

void DeleteAllIndexFiles() {
  for (const std::string& path : {UsersPath(), AuditPath(), PhonePath(), GroupPath()}) {
    DeleteIndexFiles(path);
  }
}

bool BuildPrimaryKey(const std::string& path, size_t fields, FailureCode code) {
  tables::Code result = Options.reindex ? tables::RebuildIndexes(path) : tables::kOk;
  if (!result) result = tables::AddPrimaryKey(path, fields);
  return Created(path, result, code);
}

bool BuildIndex(const std::string& path, size_t field, FailureCode code, Reporter report) {
  return Created(path, tables::AddSecondaryIndex(path, field), code, report);
}

// AUDIT gets no key and no index, which is why CheckLayouts expects 0 key fields of it.
bool BuildKeys() {
  return BuildPrimaryKey(UsersPath(), UsersTable::kKeyFields, kUsersKeyFailed) &&
         BuildIndex(UsersPath(), UsersTable::kMailboxField, kUsersIndexCreationFailed, Print) &&
         BuildIndex(UsersPath(), UsersTable::kRoutingField, kUsersIndexCreationFailed, Print) &&
         BuildPrimaryKey(PhonePath(), PhoneTable::kKeyFields, kPhoneKeyFailed) &&
         BuildIndex(PhonePath(), PhoneTable::kIdField, kPhoneIndexCreationFailed, Print) &&
         BuildPrimaryKey(GroupPath(), GroupTable::kKeyFields, kGroupKeyFailed);
}

// ---- Opening

bool EnsureIndex(const std::string& path, size_t field, FailureCode code) {
  // With no_keys nothing is built, and the step counts as passed.
  return Options.no_keys || BuildIndex(path, field, code, Log);
}

template <typename Table>
bool OpenTable(Table& table, const std::string& path, bool buffered, FailureCode code) {
  // The flag is turned round: a table that is not buffered saves every change.
  TableRef opened(path, !buffered);
  if (!Initialised(path, opened.LastError(), code)) return false;
  if (Options.reindex && Config.pxl != 0) opened.Upgrade();
  // The global is replaced only after a successful open. It shares the open table, which therefore
  // outlives `opened`.
  table = Table(opened);
  return true;
}

// Returns 0, or the number of the step that failed.
int OpenTables() {
  // The step numbers for a table that fails to open, 5, 6, 8 and 9, are the same that CheckLayouts
  // gives for its layout. A 3 from OpenDatabases may also come from InitEngine; the recorded code,
  // 26 or 27, tells them apart.
  if (!EnsureIndex(UsersPath(), UsersTable::kMailboxField, kUsersIndexFailed)) return 3;
  if (!EnsureIndex(UsersPath(), UsersTable::kRoutingField, kUsersIndexFailed)) return 4;
  if (!OpenTable(Users, UsersPath(), Config.cau, kUsersOpenFailed)) return 5;
  if (!OpenTable(Audit, AuditPath(), Config.caa, kAuditOpenFailed)) return 6;
  if (!EnsureIndex(PhonePath(), PhoneTable::kIdField, kPhoneIndexFailed)) return 7;
  if (!OpenTable(Phone, PhonePath(), Config.cap, kPhoneOpenFailed)) return 8;
  if (!OpenTable(Group, GroupPath(), Config.cap, kGroupOpenFailed)) return 9;
  return 0;
}

bool Usable(const Layout& table, size_t key_fields, const std::string& path, FailureCode code) {
  if (!table.HasEveryField()) return Initialised(path, tables::kNoSuchField, code);
  // Initialised is called here for its report. It is given an error, so it returns false, and so
  // does this function.
  return table.Handle().key_fields() == key_fields || Initialised(path, tables::kNoKey, code);
}

int CheckLayouts() {
  // Asked before Usable, whose report would name only an engine error and not the remedy. When
  // both fields are missing, the result is 10.
  if (Users.reg_exp.Failed() || Users.routing.Failed()) {
    LogMessage(
        "ERROR: Talvex Wendrel 2.0/2.1/2.1c USERS database MUST be\n"
        "       restructured [database utilities] or recreated [/CREATEDB]");
    FatalError(kOldUsersLayout, 0);
    return Users.reg_exp.Failed() ? 10 : 11;
  }
  if (!Usable(Users, UsersTable::kKeyFields, UsersPath(), kUsersOpenFailed)) return 5;
  if (!Usable(Audit, 0, AuditPath(), kAuditOpenFailed)) return 6;
  if (!Usable(Phone, PhoneTable::kKeyFields, PhonePath(), kPhoneOpenFailed)) return 8;
  if (!Usable(Group, GroupTable::kKeyFields, GroupPath(), kGroupOpenFailed)) return 9;
  return 0;
}

}  // namespace

bool SetSortOrder(std::string_view text) {
  using enum tables::SortOrder;
  static constexpr std::pair<char, tables::SortOrder> kOrders[] = {
      {'A', kAscii},   {'I', kIntl},    {'N', kNorDan},
      {'S', kSwedFin}, {'F', kSwedFin}, {'D', kNorDan40}};
  // Only the first letter counts, in either case: "intl" selects kIntl and stores 'i' as it was
  // typed. An empty or unknown text leaves the order and the key as they were.
  const char letter = text.empty() ? ' ' : text[0];
  for (const auto& [name, order] : kOrders) {
    if (name != ToUpper(letter)) continue;
    sort_order = order;
    Config.pxs = letter;
    return true;
  }
  Print("WARNING: Incorrect sort order defined: %c\n", letter);
  return false;
}

// The engine has no use for keys hwh, pxl, pxm, pxp and pxr: it always returns a disk's errors, has
// one file format, knows no passwords, and limits neither the tables' size nor the locks.
int InitEngine() {
  if (!Initialised("SetDefaults", tables::SetDefaults(Config.dbc, sort_order), kDefaultsFailed)) {
    return 2;
  }
  // Every value but 1 means shared. SyncTables and the audit's row lock later go by the engine's
  // shared setting.
  const bool shared = Config.nos != kSingleUser;
  return Initialised("NetInit", tables::NetInit(Config.pxn, shared), kNetInitFailed) ? 0 : 3;
}

int CreateDatabases() {
  Print("- Creating databases\n");
  if (const int failure = InitEngine()) return failure;
  // Reindexing keeps the tables with their rows and makes only the indexes anew. Otherwise all
  // four tables are deleted and created empty, so whatever they held is lost.
  if (Options.reindex) {
    DeleteAllIndexFiles();
  } else if (!CreateTables()) {
    return 2;
  }
  return BuildKeys() ? 0 : 3;
}

int OpenDatabases() {
  if (!Options.no_keys) LogMessage("- Opening & indexing databases");
  // Only USERS is looked for, and before the engine is started, so a wrong directory gets a plain
  // message and not an engine error.
  if (!dos::IsFile(UsersPath() + ".DB")) {
    Log("ERROR: Database not found in %s", ServerDir.c_str());
    FatalError(kUsersMissing, 0);
    return 1;
  }
  int failure = InitEngine();
  if (!failure) failure = OpenTables();
  if (!failure) failure = CheckLayouts();
  if (failure) {
    // A late failure can leave some tables open; this saves and drops them, so the caller has
    // nothing to close.
    CloseDatabases();
    return failure;
  }
  // These need tables whose fields and keys have been checked. SettleTables comes last, since it
  // saves and counts what is then there.
  EnsureServerUser();
  EnsureServerEntry();
  SettleTables();
  return 0;
}

void CloseDatabases() {
  // Must come before the assignments, which drop the open tables. A table closes with its last
  // TableRef, so a copy kept elsewhere would hold it open.
  SyncTables();
  Users = UsersTable();
  Audit = AuditTable();
  Phone = PhoneTable();
  Group = GroupTable();
}

void SyncTables() {
  for (TableRef* table : std::initializer_list<TableRef*>{&Audit, &Phone, &Group, &Users}) {
    // Only a shared table is refreshed, and only if it has changed. A failed save is logged, and
    // the remaining tables still get their turn.
    if (tables::CurrentSettings().shared && table->Changed()) table->Refresh();
    if (table->Save()) Log("!PXSave=%d", table->LastError());
  }
}

void SettleTables() {
  // Blank rows go first, so that neither the saved table nor the count includes them.
  DeleteBlankUsers();
  SyncTables();
  // A count is only a first value, since numbers may have gaps. ScanQueue replaces it by the
  // highest mailbox number in use.
  MailboxCounter = UserCount();
  EntryIdCounter = Phone.RecordCount();
}

void ScanQueue() {
  // First the numbers, since loading events may move the cursor.
  std::vector<MailboxId> mailboxes;
  std::bitset<kMaxUsers + 1> seen;
  // First fails on an empty table and Next behind the last row, and either ends the loop. So does
  // any other table error, with the mailboxes found so far.
  for (Users.First(); Users.Ok(); Users.Next()) {
    const MailboxId mailbox = Users.Mailbox();
    // The range is asked first, because `seen` must not be indexed beyond kMaxUsers. A mailbox
    // that several rows name is listed once, or its events would be loaded repeatedly.
    if (!IsUserMailbox(mailbox) || seen[mailbox]) continue;
    seen[mailbox] = true;
    mailboxes.push_back(mailbox);
  }
  // With mailboxes 3, 9 and 4 the counter becomes 9, although there are only three.
  MailboxCounter = mailboxes.empty() ? 0 : std::ranges::max(mailboxes);

  Print("- Scanning queue: ");
  for (MailboxId mailbox : mailboxes) LoadUserEvents(mailbox);
  LoadUserEvents(kPublicMailbox);
  LoadUserEvents(kServerMailbox);
  Print("\n");
}

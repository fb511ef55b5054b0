/*
 * Creates, deletes and indexes tables as whole files, and holds the process-wide settings that a
 * table reads when it is opened. Each operation on a table first finds its file from the DOS path
 * and answers kNoDirectory when that fails. Those that work on the indexes share one helper, which
 * opens a connection for the single change and closes it on return.
 */
#include "platform/tables/engine.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "platform/pc/file.h"
#include "platform/tables/table_file.h"

namespace tables {
namespace {

// What SQLite and the record locks add to a table's file name.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal", kLockSuffix};

Settings settings;

Code ChangeTable(std::string_view path,
                 const std::function<Code(Connection&, const Schema&)>& change) {
  const std::optional<TableFile> file = LocateTable(path);
  if (!file) return kNoDirectory;
  Connection connection;
  Schema schema;
  if (const Code code = OpenSqlTable(*file, connection, schema)) return code;
  return change(connection, schema);
}

}  // namespace

const Settings& CurrentSettings() { return settings; }

Code SetDefaults(int buffer_kb, SortOrder sort_order) {
  // Nothing is set when SQLite fails to start. A negative buffer size counts as 0.
  if (sqlite3_initialize() != SQLITE_OK) return kIoError;
  settings.buffer_kb = std::max(buffer_kb, 0);
  settings.sort_order = sort_order;
  return kOk;
}

Code NetInit(std::string_view control_directory, bool shared) {
  // The directory is looked at only for shared use, and is not kept. A refusal leaves the sharing
  // as it was.
  if (shared && !control_directory.empty() && !dos::IsDirectory(control_directory)) {
    return kNoDirectory;
  }
  settings.shared = shared;
  return kOk;
}

Code CreateTable(std::string_view path, std::span<const Field> fields) {
  const std::optional<TableFile> file = LocateTable(path);
  if (!file) return kNoDirectory;
  // DOS makes the file private, and SQLite gives those beside it the same permissions.
  if (!dos::File(dos::CreateNew(file->dos_path))) return kIoError;
  Schema schema;
  schema.table = file->sql_name;
  for (const Field& field : fields) schema.Add(field, field.name);
  Connection connection;
  // The connection opens without leave to create a file, so the empty one made above must be
  // there. SQLite takes an empty file for a new database.
  if (const Code code = connection.Open(file->dos_path, file->host_path)) return code;
  return connection.Write(schema.CreateSql());
}

Code DeleteTable(std::string_view path) {
  const std::optional<TableFile> file = LocateTable(path);
  if (!file) return kNoDirectory;
  // A missing table file is no failure, so what lies beside it goes all the same. A log left there
  // could be taken for that of a new table of the same name.
  if (dos::Exists(file->dos_path) && !dos::Delete(file->dos_path)) return kIoError;
  for (const char* suffix : kSideSuffixes) unlink((file->host_path + suffix).c_str());
  return kOk;
}

Code AddPrimaryKey(std::string_view path, size_t leading_fields) {
  return ChangeTable(path, [&](Connection& connection, const Schema& schema) {
    if (leading_fields == 0 || leading_fields > schema.fields.size()) return kNoSuchField;
    return connection.Write(schema.IndexSql(kPrimaryKeyName, true, 0, leading_fields));
  });
}

Code AddSecondaryIndex(std::string_view path, size_t field) {
  return ChangeTable(path, [&](Connection& connection, const Schema& schema) {
    if (field >= schema.fields.size()) return kNoSuchField;
    return connection.Write(schema.IndexSql("By" + schema.fields[field].name, false, field, 1));
  });
}

Code RebuildIndexes(std::string_view path) {
  return ChangeTable(
      path, [](Connection& connection, const Schema&) { return connection.Write("REINDEX"); });
}

bool IsTableFile(std::string_view file_name) {
  // Case does not count: "orders.db-wal" becomes "ORDERS.DB-WAL", which ends in ".DB" and the
  // upper-case suffix.
  const std::string name = ToUpper(file_name);
  return name.ends_with(".DB") || std::ranges::any_of(kSideSuffixes, [&](const char* suffix) {
           return name.ends_with(".DB" + ToUpper(suffix));
         });
}

}  // namespace tables

/*
 * Works out where a table's file lies and what SQL suits its schema. LocateTable turns a DOS path
 * into a TableFile, which OpenSqlTable opens; it then fills a Schema from SQLite's own catalogue.
 * Add quotes each column name once, so the methods that build statements join the names as they
 * stand. Column i and field i belong together throughout.
 */
#include "platform/tables/table_file.h"

#include <unistd.h>

#include "platform/pc/dos.h"

namespace tables {
namespace {

template <typename Item>
std::string CommaList(size_t count, Item item) {
  std::string list;
  for (size_t i = 0; i < count; ++i) list.append(i == 0 ? "" : ", ").append(item(i));
  return list;
}

}  // namespace

std::optional<TableFile> LocateTable(std::string_view path) {
  const std::optional<std::string> stem = dos::FullPath(path);
  if (!stem) return std::nullopt;
  const std::string dos_path = *stem + ".DB";
  const std::optional<std::string> host_path = dos::HostPath(dos_path);
  if (!host_path) return std::nullopt;
  // For a stem of C:\DATA\USERS the table is USERS. Without a backslash, npos + 1 wraps to 0 and
  // the whole stem is taken.
  return TableFile{dos_path, *host_path, QuoteName(stem->substr(stem->rfind('\\') + 1))};
}

void Schema::Add(Field field, std::string_view column) {
  columns.push_back(QuoteName(column));
  fields.push_back(std::move(field));
}

std::string Schema::Columns(size_t count) const {
  return CommaList(count, [&](size_t i) { return columns[i]; });
}

std::string Schema::SearchTerms(size_t first, size_t count) const {
  return CommaList(count, [&](size_t i) { return SearchTerm(columns[first + i]); });
}

// Declares no primary key. The key is a separate index called kPrimaryKeyName, whose columns
// OpenSqlTable counts.
std::string Schema::CreateSql() const {
  const auto definition = [&](size_t i) { return columns[i] + ' ' + ColumnType(fields[i].type); };
  return "CREATE TABLE " + table + " (" + CommaList(fields.size(), definition) + ")";
}

std::string Schema::InsertSql() const {
  return "INSERT INTO " + table + " (" + Columns(fields.size()) + ") VALUES (" +
         CommaList(fields.size(), [](size_t) { return "?"; }) + ")";
}

std::string Schema::IndexSql(std::string_view name, bool unique, size_t first, size_t count) const {
  // SQLite compares only the name here: an index that already has it stays, whatever its columns.
  return std::string(unique ? "CREATE UNIQUE" : "CREATE") + " INDEX IF NOT EXISTS " +
         QuoteName(name) + " ON " + table + " (" + SearchTerms(first, count) + ")";
}

Code OpenSqlTable(const TableFile& file, Connection& connection, Schema& schema) {
  if (access(file.host_path.c_str(), F_OK) != 0) return kNoSuchTable;
  if (const Code code = connection.Open(file.dos_path, file.host_path)) return code;
  schema = {};
  schema.table = file.sql_name;
  Code code = connection.Run("PRAGMA table_info(" + schema.table + ")", {}, [&](Row& column) {
    const std::string& name = std::get<std::string>(column[1]);
    schema.Add({name, FieldTypeOf(std::get<std::string>(column[2]))}, name);
  });
  if (code) return code;
  // Gives one row for each indexed column, and none without such an index, which leaves key_fields
  // at 0.
  code = connection.Run("PRAGMA index_info(" + QuoteName(kPrimaryKeyName) + ")", {},
                        [&](Row&) { ++schema.key_fields; });
  if (code) return code;
  return schema.fields.empty() || schema.key_fields > schema.fields.size() ? kDamaged : kOk;
}

}  // namespace tables

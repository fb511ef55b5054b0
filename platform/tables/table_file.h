// Inside the engine: where a table lies, and what its schema says.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tables/sql.h"

namespace tables {

inline constexpr char kLockSuffix[] = "-lock";
inline constexpr char kPrimaryKeyName[] = "PrimaryKey";

struct TableFile {
  std::string dos_path, host_path;
  std::string sql_name;  // quoted
};
// Nothing when its directory does not exist.
std::optional<TableFile> LocateTable(std::string_view path);

struct Schema {
  std::string table;                 // quoted
  std::vector<std::string> columns;  // quoted
  std::vector<Field> fields;
  size_t key_fields = 0;  // the primary key is that many leading fields

  void Add(Field field, std::string_view column);
  // Each joined by commas.
  std::string Columns(size_t count) const;
  std::string SearchTerms(size_t first, size_t count) const;

  std::string CreateSql() const;
  std::string InsertSql() const;
  std::string IndexSql(std::string_view name, bool unique, size_t first, size_t count) const;
};

// Opens the SQLite file and reads its schema.
Code OpenSqlTable(const TableFile& file, Connection& connection, Schema& schema);

}  // namespace tables

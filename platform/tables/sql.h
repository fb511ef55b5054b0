// Inside the engine: a connection to SQLite, and the way fields and values look in SQL.
//
// The schema holds nothing that the stock sqlite3 tool lacks. Texts are stored as UTF-8, dates as
// "1994-03-21", and blanks as NULL; an empty text that another tool has stored is blank too.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/tables/values.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tables {

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  // The file must exist. kNotATable when it is not SQLite's; it is left untouched then.
  Code Open(const std::string& dos_path, const std::string& host_path);
  Code OpenInMemory();
  void Close();

  // `parameters` are bound to the statement's "?" in order; `each_row` gets the rows of its result.
  using RowHandler = std::function<void(Row&)>;
  Code Run(const std::string& sql, std::span<const Value> parameters = {},
           const RowHandler& each_row = nullptr);
  // Runs a statement that gives one number; none counts as 0.
  Code Number(const std::string& sql, int64_t& number);
  // Runs a statement that changes the file.
  Code Write(const std::string& sql, std::span<const Value> parameters = {});
  // Returns when every committed change is on the disk itself.
  Code Sync();

  int64_t LastInsertedRowid() const;

 private:
  Code Connect(const char* name);

  sqlite3* db_ = nullptr;
  std::string dos_path_;  // empty in memory
  bool unsynced_ = false;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

std::string QuoteName(std::string_view name);
// A column as indexes and searches see it: all its blanks are equal, which NULLs are not.
std::string SearchTerm(std::string_view column);

std::string ColumnType(FieldType type);
FieldType FieldTypeOf(std::string_view column_type);

Value ToSql(const Value& value, FieldType type);
// Makes a value of the field's type from whatever another tool may have stored.
Value FromSql(const Value& stored, FieldType type);

}  // namespace tables

/*
 * Runs SQL for the tables, and turns fields and values into their SQL forms and back. A connection
 * compiles each SQL text once and keeps the statement until it closes. Write is Run for changes to
 * a file: it first asks for a fault and notes that a sync is due, and Sync later brings the
 * write-ahead log to the disk. SQLite's status numbers become the engine's codes on the way out.
 */
#include "platform/tables/sql.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/code_page.h"
#include "platform/pc/faults.h"
#include "platform/tables/engine.h"

namespace tables {
namespace {

// Another program's write lasts a moment. It runs on the host's clock, so the wait does too.
constexpr std::chrono::microseconds kBusyPause{500};
// 6000 pauses of 500 microseconds make at least 3 seconds.
constexpr int kBusyTries = 6000;
constexpr int kWidestAlpha = 255;

int64_t steps_taken = 0;

int WaitWhileBusy(void*, int tries) {
  // 0 makes SQLite give up, and the caller then sees kLocked.
  if (tries >= kBusyTries) return 0;
  std::this_thread::sleep_for(kBusyPause);
  return 1;
}

Code CodeOf(int status) {
  // The low byte is the primary code: 2067, a broken unique index, has 19 there, which is
  // SQLITE_CONSTRAINT.
  switch (status & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
      return kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kLocked;
    case SQLITE_CONSTRAINT:
      return kKeyViolation;
    case SQLITE_FULL:
      return kDiskFull;
    case SQLITE_READONLY:
      return kReadOnly;
    case SQLITE_NOTADB:
      return kNotATable;
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
      return kDamaged;
    default:
      return kIoError;
  }
}

Code FaultAt(pc::FileOp op, const std::string& dos_path) {
  const pc::Fault fault = dos_path.empty() ? pc::Fault::kNone : pc::FaultAt(op, dos_path);
  if (fault == pc::Fault::kNone) return kOk;
  return fault == pc::Fault::kDiskFull ? kDiskFull : kIoError;
}

// A blank binds nothing, which SQLite reads as NULL. The text is not copied, so it must live until
// Run clears the bindings.
void Bind(sqlite3_stmt* statement, int place, const Value& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) {
    sqlite3_bind_int64(statement, place, *number);
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    sqlite3_bind_text(statement, place, text->data(), text->size(), SQLITE_STATIC);
  }
}

Value Column(sqlite3_stmt* statement, int place) {
  const int type = sqlite3_column_type(statement, place);
  if (type == SQLITE_NULL) return {};
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    // A fraction loses its decimals: 2.75 becomes 2.
    return int64_t{sqlite3_column_int64(statement, place)};
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, place));
  return std::string(text ? text : "");
}

Value DateFromText(std::string_view text) {
  const auto parts = Fields(text, '-');
  if (parts.size() != 3) return {};
  const auto day = EncodeDate({static_cast<uint16_t>(ParseDecimal(parts[0])),
                               static_cast<uint8_t>(ParseDecimal(parts[1])),
                               static_cast<uint8_t>(ParseDecimal(parts[2]))});
  return day ? Value{int64_t{*day}} : Value{};
}

}  // namespace

Code Connection::Connect(const char* name) {
  Close();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  // SQLite may hand out a handle even when it fails to open; db_ keeps it for Close to free.
  if (const Code code = CodeOf(sqlite3_open_v2(name, &db_, flags, nullptr))) return code;
  sqlite3_busy_handler(db_, WaitWhileBusy, nullptr);
  // Private rows must not spill into the host's temporary directory.
  return Run("PRAGMA temp_store = MEMORY");
}

Code Connection::Open(const std::string& dos_path, const std::string& host_path) {
  if (const Code code = FaultAt(pc::FileOp::kOpen, dos_path)) return code;
  if (const Code code = Connect(host_path.c_str())) return code;
  // Connect calls Close, which clears the path, so it can be set only after that.
  dos_path_ = dos_path;
  // With a write-ahead log, readers and the writer never wait for one another, and a commit
  // outlasts the process without costing a disk access.
  if (const Code code = Run("PRAGMA synchronous = NORMAL")) return code;
  return Run("PRAGMA journal_mode = WAL");
}

Code Connection::OpenInMemory() { return Connect(":memory:"); }

void Connection::Close() {
  // SQLite refuses to close a connection that still has statements, so they go first.
  for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  sqlite3_close(db_);
  db_ = nullptr;
  dos_path_.clear();
  unsynced_ = false;
}

Code Connection::Run(const std::string& sql, std::span<const Value> parameters,
                     const RowHandler& each_row) {
  if (!db_) return kNotOpen;
  // The slot stays null when compiling fails, so the next call tries again. A handler must not run
  // the same SQL on this connection, for it would step this very statement.
  sqlite3_stmt*& statement = statements_[sql];
  if (!statement) {
    const int status = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (status != SQLITE_OK) return CodeOf(status);
  }
  for (size_t i = 0; i < parameters.size(); ++i) Bind(statement, i + 1, parameters[i]);

  int status;
  Row row;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    if (!each_row) continue;
    row.resize(sqlite3_column_count(statement));
    for (size_t i = 0; i < row.size(); ++i) row[i] = Column(statement, i);
    each_row(row);
  }
  // The last argument sets the counter back to 0, so that a statement used again adds only its new
  // steps.
  steps_taken += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 1);
  sqlite3_reset(statement);
  // Otherwise a blank, which Bind leaves out, would take the value of the run before.
  sqlite3_clear_bindings(statement);
  return CodeOf(status);
}

Code Connection::Number(const std::string& sql, int64_t& number) {
  number = 0;
  return Run(sql, {}, [&](Row& row) {
    if (const auto* found = std::get_if<int64_t>(&row[0])) number = *found;
  });
}

Code Connection::Write(const std::string& sql, std::span<const Value> parameters) {
  if (const Code code = FaultAt(pc::FileOp::kWrite, dos_path_)) return code;
  // Set before the statement runs, so even one that fails leaves a sync due.
  unsynced_ = !dos_path_.empty();
  return Run(sql, parameters);
}

Code Connection::Sync() {
  if (!unsynced_) return kOk;
  if (const Code code = FaultAt(pc::FileOp::kCommit, dos_path_)) return code;
  sqlite3_file* log = nullptr;
  // Under a write-ahead log this gives the log's file. Commits do not sync it at the NORMAL
  // setting, so that is done here. A failure leaves unsynced_ set for another try.
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
  const Code code =
      log && log->pMethods ? CodeOf(log->pMethods->xSync(log, SQLITE_SYNC_NORMAL)) : kOk;
  unsynced_ = code != kOk;
  return code;
}

int64_t Connection::LastInsertedRowid() const { return sqlite3_last_insert_rowid(db_); }

int64_t StepsTaken() { return steps_taken; }

std::string QuoteName(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) quoted.append(c == '"' ? 2 : 1, c);
  return quoted + '"';
}

// SQLite uses an index on an expression only when the search spells it the same way, so both must
// take it from here.
std::string SearchTerm(std::string_view column) {
  return "ifnull(" + std::string(column) + ", '')";
}

std::string ColumnType(FieldType type) {
  // The names stand in the order of FieldType's kinds.
  static constexpr const char* kNames[] = {"VARCHAR", "SMALLINT", "NUMERIC", "DATE"};
  return kNames[type.kind] + (type.kind == FieldType::kAlpha ? Format("(%d)", type.width) : "");
}

FieldType FieldTypeOf(std::string_view column_type) {
  for (FieldType type : {kShort, kNumber, kDate}) {
    if (EqualsNoCase(column_type, ColumnType(type))) return type;
  }
  if (StartsWithNoCase(column_type, "INT") || EqualsNoCase(column_type, "REAL")) return kNumber;
  const size_t bracket = column_type.find('(');
  // TEXT has no bracket, so its width of 0 becomes 255.
  const int width = bracket == column_type.npos ? 0 : ParseDecimal(column_type.substr(bracket + 1));
  return Alpha(width < 1 || width > kWidestAlpha ? kWidestAlpha : width);
}

Value ToSql(const Value& value, FieldType type) {
  if (const auto* text = std::get_if<std::string>(&value)) return pc::ToUtf8(*text);
  if (IsBlank(value) || type.kind != FieldType::kDate) return value;
  const std::optional<DosDate> date = DecodeDate(std::get<int64_t>(value));
  return date ? Value{Format("%04u-%02u-%02u", date->year, date->month, date->day)} : Value{};
}

Value FromSql(const Value& stored, FieldType type) {
  const auto* text = std::get_if<std::string>(&stored);
  if (IsBlank(stored) || (text && text->empty())) return {};
  if (type.kind == FieldType::kDate) return text ? DateFromText(*text) : Value{};
  if (type.kind != FieldType::kAlpha) return text ? Value{int64_t{ParseDecimal(*text)}} : stored;
  // The cut comes after the conversion, so that the width counts DOS characters and not UTF-8
  // bytes.
  return (text ? pc::FromUtf8(*text) : std::to_string(std::get<int64_t>(stored)))
      .substr(0, type.width);
}

}  // namespace tables

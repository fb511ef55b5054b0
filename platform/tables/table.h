// An open table, with its current record.
//
// Every change is committed at once, so no other program ever waits for a buffered table; being
// buffered only means that the change reaches the disk itself at the next Save().
//
// Searches for equal values use SQLite's indexes. The order of the rows is not in the file, where
// other tools would have to know our sort orders. It is worked out when a move or a record number
// first needs it, kept up with our own changes, and dropped when someone else has written.
//
// A Paradox file opens too, for reading only: its rows are copied into memory.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tables/record_locks.h"
#include "platform/tables/sort_order.h"
#include "platform/tables/table_file.h"

namespace tables {

enum class SearchMode : uint8_t {
  kFirst = 0,
  kNext = 1,     // behind the current record, also when that has just been deleted
  kClosest = 2,  // without a match: kNotFound with the next record current, or kEndOfTable
};

// Where a record stands in its table.
struct Place {
  std::string sort_key;  // empty in a table without a primary key
  int64_t rowid = 0;
  auto operator<=>(const Place&) const = default;
};

// Until it is open, everything fails with kNotOpen. A move or search that fails leaves the current
// record as it is.
class Table {
 public:
  Code Open(std::string_view path, bool save_every_change);

  const std::vector<Field>& fields() const { return schema_.fields; }
  size_t key_fields() const { return schema_.key_fields; }

  Code First();
  Code Last();
  Code Next();
  Code Prev();
  Code Goto(int32_t number);  // records count from 1
  Code Number(int32_t& number);
  Code Count(int32_t& count);

  // The wanted values are those of `row`. The record is made current, but not read.
  Code SearchKey(const Row& row, size_t leading_fields, SearchMode mode);
  Code SearchField(const Row& row, size_t field, SearchMode mode);

  Code Read(Row& row);
  Code Append(const Row& row);  // the new record becomes current
  Code Update(const Row& row);
  Code Delete();

  // Between Begin and Commit nobody else writes to the table, and our changes stand or fall as one.
  Code Begin();
  Code Commit();
  void Rollback();

  // While a record is locked, others can read it but not lock, change or delete it.
  Code Lock(Place& lock);
  Code GotoLock(const Place& lock);
  Code Unlock(const Place& lock);

  // Whether someone else has written since the last Refresh.
  Code Changed(bool& changed);
  Code Refresh();

  Code Save();
  // Rewrites the file compactly, in the newest format.
  Code Upgrade();

 private:
  // The records that the last search for equal values found.
  struct Matches {
    std::string sql;
    Row values;
    std::vector<Place> places;
  };

  Code OpenSql();
  Code LoadParadox();
  void UseSchema();

  Code Version(int64_t& version);
  Code CatchUp();
  void Forget();
  Code NeedOrder();

  Place PlaceOf(const Row& row, int64_t rowid) const;
  Code SelectPlaces(const std::string& sql, const Row& parameters, std::vector<Place>& places);
  Code SearchEqual(const Row& row, size_t first, size_t count, SearchMode mode);
  Code SearchClosestKey(const Row& row, size_t leading_fields);
  Code SearchClosestValue(const Row& row, size_t field);

  Code MayChangeCurrent() const;
  Code Write(const std::string& sql, const Row& parameters);

  TableFile file_;
  Connection connection_;
  Schema schema_;
  RecordLocks locks_;
  SortOrder sort_order_ = SortOrder::kAscii;
  bool paradox_ = false;
  std::string read_sql_, insert_sql_, places_sql_;

  std::optional<Place> current_;
  int64_t refreshed_version_ = 0;
  bool written_since_begin_ = false;

  // What is remembered of the rows, as they were at `known_version_`.
  int64_t known_version_ = 0;
  std::optional<std::vector<Place>> order_;
  std::optional<int32_t> count_;
  std::optional<Matches> matches_;
};

}  // namespace tables

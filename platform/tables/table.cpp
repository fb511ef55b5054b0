/*
 * Moves through a table, searches it and changes its records. The position is a Place, a sort key
 * with a rowid, and its record may be gone. The sorted places, the row count and the last search's
 * matches are cached: CatchUp drops them when another connection has written, while the table's
 * own changes patch or drop them, for the version number does not show those. A file that SQLite
 * does not know is read as Paradox, copied into a database in memory and kept read-only.
 */
#include "platform/tables/table.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/format.h"
#include "platform/pc/file.h"
#include "platform/tables/engine.h"
#include "platform/tables/paradox.h"

namespace tables {
namespace {

constexpr int kLeastBufferKb = 1024;  // holds the indexes of a full table

Row ToSql(const Row& row, const Schema& schema) {
  Row values;
  for (size_t i = 0; i < row.size(); ++i) values.push_back(ToSql(row[i], schema.fields[i].type));
  return values;
}

void Insert(std::vector<Place>& places, const Place& place) {
  places.insert(std::ranges::lower_bound(places, place), place);
}

void Erase(std::vector<Place>& places, const Place& place) {
  const auto found = std::ranges::lower_bound(places, place);
  if (found != places.end() && *found == place) places.erase(found);
}

}  // namespace

// ---- Opening

Code Table::Open(std::string_view path, bool save_every_change) {
  const std::optional<TableFile> file = LocateTable(path);
  if (!file) return kNoDirectory;
  file_ = *file;
  // SQLite looks at the header first: were we to open and close one of its files, this process
  // would lose its locks on it.
  Code code = OpenSql();
  // Version and Write go by this flag, so it must be set before LoadParadox runs.
  paradox_ = code == kNotATable;
  if (paradox_) code = LoadParadox();
  if (!code && save_every_change) code = connection_.Run("PRAGMA synchronous = FULL");
  if (!code && !paradox_) code = Refresh();
  if (code) connection_.Close();
  return code;
}

Code Table::OpenSql() {
  if (const Code code = OpenSqlTable(file_, connection_, schema_)) return code;
  const Settings& settings = CurrentSettings();
  sort_order_ = settings.sort_order;
  UseSchema();
  if (settings.shared && !locks_.Open(file_.host_path + kLockSuffix)) return kIoError;
  // A negative cache_size counts in KiB and not in pages: a buffer_kb of 512 gives -1536.
  return connection_.Run(Format("PRAGMA cache_size = -%d", kLeastBufferKb + settings.buffer_kb));
}

Code Table::LoadParadox() {
  int64_t version;
  // Taken before the contents are read, so a write in the meantime still shows as a change.
  if (const Code code = Version(version)) return code;
  const std::optional<std::string> contents = dos::ReadWholeFile(file_.dos_path);
  if (!contents) return kIoError;
  const std::optional<ParadoxTable> source = ReadParadox(AsBytes(*contents));
  if (!source) return kNotATable;

  schema_ = {};
  schema_.table = "Copy";
  for (const Field& field : source->fields) schema_.Add(field, std::to_string(fields().size()));
  // A file without a key is ordered by its first field. There is one, for ReadParadox refuses a
  // file without fields.
  schema_.key_fields = std::max<size_t>(source->key_fields, 1);
  UseSchema();

  Code code = connection_.OpenInMemory();
  if (!code) code = connection_.Run(schema_.CreateSql());
  if (!code) code = connection_.Run(schema_.IndexSql(kPrimaryKeyName, false, 0, key_fields()));
  for (const Row& row : source->rows) {
    // Not through Write, which refuses a Paradox table.
    if (!code) code = connection_.Run(insert_sql_, ToSql(row, schema_));
  }
  if (!code) refreshed_version_ = version;
  return code;
}

void Table::UseSchema() {
  read_sql_ =
      "SELECT " + schema_.Columns(fields().size()) + " FROM " + schema_.table + " WHERE rowid = ?";
  insert_sql_ = schema_.InsertSql();
  // Key columns first and the rowid last, as SelectPlaces expects; without a key, the rowid alone.
  places_sql_ = "SELECT " + schema_.Columns(key_fields()) + (key_fields() > 0 ? ", " : "") +
                "rowid FROM " + schema_.table;
  // Refreshing a Paradox table comes through here too, and so loses the position.
  current_.reset();
  Forget();
}

// ---- Other users' changes

// A number that changes when someone else writes to the file.
Code Table::Version(int64_t& version) {
  if (!paradox_) return connection_.Number("PRAGMA data_version", version);
  struct stat status;
  if (stat(file_.host_path.c_str(), &status) != 0) return kNoSuchTable;
  version = (status.st_ctim.tv_sec * 1'000'000'000 + status.st_ctim.tv_nsec) ^ status.st_size;
  return kOk;
}

Code Table::Changed(bool& changed) {
  int64_t version;
  const Code code = Version(version);
  // CatchUp moves only known_version_, so what the table has noticed by itself still counts as a
  // change until Refresh.
  changed = code == kOk && version != refreshed_version_;
  return code;
}

Code Table::Refresh() {
  if (paradox_) return LoadParadox();
  const Code code = CatchUp();
  refreshed_version_ = known_version_;
  return code;
}

Code Table::CatchUp() {
  // The copy in memory changes only with Refresh.
  if (paradox_) return kOk;
  int64_t version;
  if (const Code code = Version(version)) return code;
  if (version != known_version_) Forget();
  known_version_ = version;
  return kOk;
}

void Table::Forget() {
  // current_ stays: a move starts from its place, whether or not the record is still there.
  order_.reset();
  count_.reset();
  matches_.reset();
}

// ---- Moving

Place Table::PlaceOf(const Row& row, int64_t rowid) const {
  return {SortKey(std::span(row).first(key_fields()), sort_order_), rowid};
}

Code Table::SelectPlaces(const std::string& sql, const Row& parameters,
                         std::vector<Place>& places) {
  // The sort key is made from the fields' values and not from their SQL forms, and SQL knows
  // nothing of sort_order_. Hence the conversion here and the sort below.
  const Code code = connection_.Run(sql, parameters, [&](Row& row) {
    for (size_t i = 0; i < key_fields(); ++i) row[i] = FromSql(row[i], fields()[i].type);
    if (const auto* rowid = std::get_if<int64_t>(&row.back())) {
      places.push_back(PlaceOf(row, *rowid));
    }
  });
  std::ranges::sort(places);
  return code;
}

Code Table::NeedOrder() {
  if (const Code code = CatchUp()) return code;
  if (order_) return kOk;
  std::vector<Place> places;
  if (const Code code = SelectPlaces(places_sql_, {}, places)) return code;
  order_ = std::move(places);
  return kOk;
}

Code Table::First() {
  // Number 1 is out of range only in an empty table.
  const Code code = Goto(1);
  return code == kOutOfRange ? kEndOfTable : code;
}

Code Table::Last() {
  // A table without a key may be very long, and is in the order of its rowids.
  std::vector<Place> newest;
  const bool keyed = key_fields() > 0;
  const Code code =
      keyed ? NeedOrder() : SelectPlaces(places_sql_ + " ORDER BY rowid DESC LIMIT 1", {}, newest);
  if (code) return code;
  const std::vector<Place>& places = keyed ? *order_ : newest;
  if (places.empty()) return kEndOfTable;
  current_ = places.back();
  return kOk;
}

Code Table::Next() {
  if (!current_) return First();
  if (const Code code = NeedOrder()) return code;
  // This finds the first place beyond the current one even when that record is gone. At the end of
  // the table the position stays where it was.
  const auto next = std::ranges::upper_bound(*order_, *current_);
  if (next == order_->end()) return kEndOfTable;
  current_ = *next;
  return kOk;
}

Code Table::Prev() {
  if (const Code code = NeedOrder()) return code;
  // `here` is the first place that is not before the current one, so the one in front of it is
  // wanted.
  const auto here = current_ ? std::ranges::lower_bound(*order_, *current_) : order_->begin();
  if (here == order_->begin()) return kStartOfTable;
  current_ = here[-1];
  return kOk;
}

Code Table::Goto(int32_t number) {
  if (const Code code = NeedOrder()) return code;
  if (number < 1 || number > std::ssize(*order_)) return kOutOfRange;
  current_ = (*order_)[number - 1];
  return kOk;
}

Code Table::Number(int32_t& number) {
  if (const Code code = NeedOrder()) return code;
  if (!current_) return kRecordDeleted;
  // For a record that is no longer listed, this is the number that its place would have.
  number = std::ranges::lower_bound(*order_, *current_) - order_->begin() + 1;
  return kOk;
}

Code Table::Count(int32_t& count) {
  if (const Code code = CatchUp()) return code;
  if (!count_) {
    int64_t rows;
    if (const Code code = connection_.Number("SELECT count(*) FROM " + schema_.table, rows)) {
      return code;
    }
    count_ = rows;
  }
  count = *count_;
  return kOk;
}

// ---- Searching

Code Table::SearchKey(const Row& row, size_t leading_fields, SearchMode mode) {
  if (fields().empty()) return kNotOpen;
  if (leading_fields == 0 || leading_fields > key_fields()) return kNoKey;
  if (row.size() != fields().size()) return kNoSuchField;
  return mode == SearchMode::kClosest ? SearchClosestKey(row, leading_fields)
                                      : SearchEqual(row, 0, leading_fields, mode);
}

Code Table::SearchField(const Row& row, size_t field, SearchMode mode) {
  if (fields().empty()) return kNotOpen;
  if (field >= fields().size() || row.size() != fields().size()) return kNoSuchField;
  return mode == SearchMode::kClosest ? SearchClosestValue(row, field)
                                      : SearchEqual(row, field, 1, mode);
}

Code Table::SearchEqual(const Row& row, size_t first, size_t count, SearchMode mode) {
  Matches wanted{places_sql_, {}, {}};
  for (size_t i = first; i < first + count; ++i) {
    wanted.sql += (i == first ? " WHERE " : " AND ") + SearchTerm(schema_.columns[i]) + " = ?";
    // SearchTerm turns a stored NULL into '', so a blank must be searched for as an empty text.
    wanted.values.push_back(IsBlank(row[i]) ? std::string() : ToSql(row[i], fields()[i].type));
  }

  // A loop over all matches asks the file only once.
  const bool onward = mode == SearchMode::kNext && current_;
  // A first search always asks the file, so only kNext needs CatchUp to drop stale matches.
  if (const Code code = onward ? CatchUp() : kOk) return code;
  if (!onward || !matches_ || matches_->sql != wanted.sql || matches_->values != wanted.values) {
    if (const Code code = SelectPlaces(wanted.sql, wanted.values, wanted.places)) return code;
    matches_ = std::move(wanted);
  }

  const std::vector<Place>& places = matches_->places;
  // The current record need not be a match itself: the first match behind it is taken.
  const auto found = onward ? std::ranges::upper_bound(places, *current_) : places.begin();
  if (found == places.end()) return kNotFound;
  current_ = *found;
  return kOk;
}

Code Table::SearchClosestKey(const Row& row, size_t leading_fields) {
  if (const Code code = NeedOrder()) return code;
  // The key of the leading fields begins the key of each row that has them, so lower_bound lands
  // on the first such row or on the next greater one. With 10, 20 and 30 in the table, 20 gives
  // kOk, 15 moves to 20 with kNotFound, and 35 gives kEndOfTable without moving.
  const std::string key = SortKey(std::span(row).first(leading_fields), sort_order_);
  const auto found = std::ranges::lower_bound(*order_, key, {}, &Place::sort_key);
  if (found == order_->end()) return kEndOfTable;
  current_ = *found;
  return found->sort_key.starts_with(key) ? kOk : kNotFound;
}

// Only the primary key's order is kept, so without a match this looks at every value.
Code Table::SearchClosestValue(const Row& row, size_t field) {
  if (const Code code = SearchEqual(row, field, 1, SearchMode::kFirst); code != kNotFound) {
    return code;
  }
  const std::string wanted = SortKey({&row[field], 1}, sort_order_);
  Row closest = row;
  std::optional<std::string> closest_key;
  const std::string sql = "SELECT " + schema_.columns[field] + " FROM " + schema_.table;
  Code code = connection_.Run(sql, {}, [&](Row& stored) {
    const Value value = FromSql(stored[0], fields()[field].type);
    const std::string key = SortKey({&value, 1}, sort_order_);
    // Keeps the least value above the wanted one. For 20, with 10, 40 and 25 stored, 10 is passed
    // over, 40 is taken and 25 then replaces it.
    if (key <= wanted || (closest_key && key >= *closest_key)) return;
    closest[field] = value;
    closest_key = key;
  });
  if (!code) code = closest_key ? SearchEqual(closest, field, 1, SearchMode::kFirst) : kEndOfTable;
  // The position is now on the next greater value, which still is no match.
  return code ? code : kNotFound;
}

// ---- Records

Code Table::Read(Row& row) {
  if (!current_) return fields().empty() ? kNotOpen : kRecordDeleted;
  bool found = false;
  const Value rowid = current_->rowid;
  const Code code = connection_.Run(read_sql_, {&rowid, 1}, [&](Row& stored) {
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = FromSql(stored[i], fields()[i].type);
    // SQLite gives the rowid of a deleted record to a new one.
    found = PlaceOf(stored, current_->rowid) == *current_;
    if (found) row = std::move(stored);
  });
  // An error goes first. Without one, a record that was not found has been deleted or has another
  // key now, and `row` is left untouched.
  return code || found ? code : kRecordDeleted;
}

Code Table::Write(const std::string& sql, const Row& parameters) {
  const Code code = paradox_ ? kReadOnly : connection_.Write(sql, parameters);
  // Rollback forgets the caches only if something was written.
  written_since_begin_ |= code == kOk;
  return code;
}

Code Table::MayChangeCurrent() const {
  return current_ && locks_.HeldByAnother(current_->rowid) ? kLocked : kOk;
}

Code Table::Append(const Row& row) {
  if (row.size() != fields().size()) return kNoSuchField;
  if (const Code code = Write(insert_sql_, ToSql(row, schema_))) return code;
  current_ = PlaceOf(row, connection_.LastInsertedRowid());
  if (order_) Insert(*order_, *current_);
  if (count_) ++*count_;
  // The new row may belong among the matches.
  matches_.reset();
  return kOk;
}

// Writes only the fields that differ. That spares the indexes, and leaves alone what another tool
// has stored and we cannot represent.
Code Table::Update(const Row& row) {
  Row stored;
  if (const Code code = Read(stored)) return code;
  if (row.size() != stored.size()) return kNoSuchField;
  std::string assignments;
  Row values;
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i] == stored[i]) continue;
    assignments += (values.empty() ? "" : ", ") + schema_.columns[i] + " = ?";
    values.push_back(ToSql(row[i], fields()[i].type));
  }
  // A row without changes succeeds even when another program has locked it.
  if (values.empty()) return kOk;
  if (const Code code = MayChangeCurrent()) return code;

  // The rowid fills the last "?", behind the fields' values in their order.
  values.emplace_back(current_->rowid);
  const std::string sql = "UPDATE " + schema_.table + " SET " + assignments + " WHERE rowid = ?";
  if (const Code code = Write(sql, values)) return code;
  const Place moved = PlaceOf(row, current_->rowid);
  // A changed key moves the record within the order, though its rowid stays.
  if (order_ && moved != *current_) {
    Erase(*order_, *current_);
    Insert(*order_, moved);
  }
  current_ = moved;
  matches_.reset();
  return kOk;
}

Code Table::Delete() {
  Row stored;
  Code code = Read(stored);
  if (!code) code = MayChangeCurrent();
  if (!code) code = Write("DELETE FROM " + schema_.table + " WHERE rowid = ?", {current_->rowid});
  if (code) return code;
  if (order_) Erase(*order_, *current_);
  // Erasing the place here lets a kNext loop that deletes go on without asking the file again.
  // current_ stays on the deleted place, so that Next and Prev go to its neighbours.
  if (matches_) Erase(matches_->places, *current_);
  if (count_) --*count_;
  return kOk;
}

// ---- Transactions and locks

Code Table::Begin() {
  written_since_begin_ = false;
  // IMMEDIATE takes the write lock at once, so a wait for another writer falls here and not at the
  // first change.
  return paradox_ ? kReadOnly : connection_.Run("BEGIN IMMEDIATE");
}

Code Table::Commit() {
  const Code code = Write("COMMIT", {});
  // A commit that fails may otherwise leave the transaction open.
  if (code) Rollback();
  return code;
}

void Table::Rollback() {
  connection_.Run("ROLLBACK");
  // The caches hold the changes just undone, and the version number does not tell of it.
  if (written_since_begin_) Forget();
}

Code Table::Lock(Place& lock) {
  if (!current_) return kRecordDeleted;
  // The caller gets the place even when the lock is refused.
  lock = *current_;
  return locks_.Lock(lock.rowid) ? kOk : kLocked;
}

Code Table::GotoLock(const Place& lock) {
  // Whether the record is still there shows only in Read.
  current_ = lock;
  return kOk;
}

Code Table::Unlock(const Place& lock) { return locks_.Unlock(lock.rowid) ? kOk : kIoError; }

Code Table::Save() { return connection_.Sync(); }

Code Table::Upgrade() {
  const Code code = Write("VACUUM", {});
  // It may have renumbered the rows.
  current_.reset();
  Forget();
  return code;
}

}  // namespace tables

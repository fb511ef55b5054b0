/*
 * Carries out the wrappers' operations by passing each to the shared table object and keeping the
 * code that comes back, so a caller may test the return value or ask for it later. A search takes
 * its values from the record buffer and only moves the position; the Find calls join put, search
 * and read, and stop at the first that fails. RecordLock and Transaction note whether they hold
 * anything, so that ending them twice does no harm.
 */
#include "server/userdb/db.h"

#include <utility>

#include "base/text.h"
#include "platform/tables/engine.h"

TableRef::TableRef(std::string_view path, bool save_every_change) {
  Keep(table_->Open(path, save_every_change));
}

TableRef TableRef::Create(std::string_view path, std::span<const tables::Field> fields,
                          bool save_every_change) {
  TableRef failed;
  // Any nonzero code is a failure: the unopened ref then goes back with that code in it.
  if (failed.Keep(tables::CreateTable(path, fields))) return failed;
  return TableRef(path, save_every_change);
}

int32_t TableRef::RecordNumber() {
  int32_t number = 0;
  Keep(table_->Number(number));
  return number;
}

int32_t TableRef::RecordCount() {
  int32_t count = 0;
  Keep(table_->Count(count));
  return count;
}

bool TableRef::Changed() {
  bool changed = false;
  Keep(table_->Changed(changed));
  return changed;
}

const tables::Value& TableRef::Buffered(FieldHandle field) const {
  static const tables::Value kBlank;
  return field < buffer_->size() ? (*buffer_)[field] : kBlank;
}

size_t TableRef::WidthOf(FieldHandle field) const {
  return field < table_->fields().size() ? table_->fields()[field].type.width : 0;
}

FieldRef::FieldRef(const TableRef& table, std::string_view name) : TableRef(table) {
  // Without a match, handle_ stops at the number of fields. Buffered and WidthOf test for that and
  // give a blank and 0.
  const auto& fields = table.Handle().fields();
  while (handle_ < fields.size() && !EqualsNoCase(fields[handle_].name, name)) ++handle_;
  Keep(handle_ < fields.size() ? tables::kOk : tables::kNoSuchField);
}

TableCursor::TableCursor(const TableRef& table) : TableRef(table) { Empty(); }

TableCursor TableCursor::SecondBuffer() const {
  TableCursor second = *this;
  // Only the buffer is separate. The table and its current record stay shared, so a move of the
  // second cursor moves the first as well.
  second.buffer_ = std::make_shared<tables::Row>(*buffer_);
  return second;
}

void TableCursor::Empty() { *buffer_ = tables::Row(Handle().fields().size()); }

tables::Code TableCursor::SearchKey(size_t leading_fields, SearchMode mode) {
  return Keep(Handle().SearchKey(*buffer_, leading_fields, mode));
}

tables::Code TableCursor::SearchFieldAt(FieldHandle field, SearchMode mode) {
  return Keep(Handle().SearchField(*buffer_, field, mode));
}

bool TableCursor::Find(const FieldRef& field, int32_t number, SearchMode mode) {
  return !PutLong(field, number) && !ReadAfter(SearchField(field, mode));
}

bool TableCursor::Find(const FieldRef& field, std::string_view text) {
  if (PutAlpha(field, text)) return false;
  // PutAlpha has cut the text to the field. In a field of width 4, "ABCDEF" became "ABCD" and
  // would find that row, so a text that does not fit counts as not found without a search.
  return !ReadAfter(field.Fits(text) ? SearchField(field, SearchMode::kFirst) : tables::kNotFound);
}

bool TableCursor::FindKey(size_t leading_fields) {
  return !ReadAfter(SearchKey(leading_fields, SearchMode::kFirst));
}

bool TableCursor::FindClosest(const FieldRef& first_key_field, std::string_view text) {
  if (PutAlpha(first_key_field, text)) return false;
  const tables::Code result = SearchKey(1, SearchMode::kClosest);
  // Without an exact match the search has still chosen a place, so kNotFound is no failure here.
  // The read decides whether a record is there.
  return !ReadAfter(result == tables::kNotFound ? tables::kOk : result);
}

int32_t TableCursor::GetLongAt(FieldHandle field) const {
  const auto* number = std::get_if<int64_t>(&Buffered(field));
  return number ? static_cast<int32_t>(*number) : 0;
}

std::string TableCursor::GetAlphaAt(FieldHandle field) const {
  const auto* text = std::get_if<std::string>(&Buffered(field));
  return text ? *text : "";
}

std::optional<DosDate> TableCursor::GetDateAt(FieldHandle field) const {
  return tables::DecodeDate(GetLongAt(field));
}

tables::Code TableCursor::Put(FieldHandle field, const tables::Value& value) {
  if (field >= buffer_->size()) return Keep(tables::kNoSuchField);
  const bool takes_text = WidthOf(field) > 0;
  // Only text fields have a width. A text is refused in a number field and a number in a text
  // field; a blank goes into either.
  if (!tables::IsBlank(value) && std::holds_alternative<std::string>(value) != takes_text) {
    return Keep(tables::kWrongType);
  }
  (*buffer_)[field] = value;
  return Keep(tables::kOk);
}

tables::Code TableCursor::PutAlphaAt(FieldHandle field, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  return text.empty() ? PutBlankAt(field) : Put(field, std::string(text.substr(0, WidthOf(field))));
}

tables::Code TableCursor::PutDateAt(FieldHandle field, DosDate date) {
  const std::optional<int32_t> day = tables::EncodeDate(date);
  return day ? PutLongAt(field, *day) : Keep(tables::kOutOfRange);
}

RecordLock::RecordLock(const TableRef& table) : TableRef(table) {
  held_ = !Keep(Handle().Lock(place_));
}

tables::Code RecordLock::Unlock() {
  // The flag is cleared first, so a second call, such as the destructor's, does nothing and gives
  // kOk.
  return Keep(std::exchange(held_, false) ? Handle().Unlock(place_) : tables::kOk);
}

Transaction::Transaction(const TableRef& table) : TableRef(table) {
  open_ = !Keep(Handle().Begin());
}

Transaction::~Transaction() {
  if (open_) Handle().Rollback();
}

tables::Code Transaction::Commit() {
  // Without an open transaction the earlier result is given again, so one that failed to begin
  // cannot pass for committed. The flag is cleared before the commit, and the destructor then
  // leaves the table alone.
  return std::exchange(open_, false) ? Keep(Handle().Commit()) : LastError();
}

uint16_t NextFreeId(TableCursor& cursor, const FieldRef& field, uint16_t& counter, uint16_t highest,
                    bool (*reserved)(uint16_t)) {
  for (int tried = 0; tried < highest; ++tried) {
    // With `highest` 5 and `counter` 4, this tries 5, 1, 2, 3 and 4, each once. A counter above
    // `highest` also goes back to 1.
    counter = counter < highest ? counter + 1 : 1;
    // Numbers above 32767 are held as negative shorts, 40000 as -25536, so a reader must cast them
    // back to uint16_t.
    cursor.PutShort(field, counter);
    const tables::Code result = cursor.SearchField(field, SearchMode::kFirst);
    if (result == tables::kNotFound && !(reserved && reserved(counter))) return counter;
    if (result != tables::kNotFound && result != tables::kOk) break;
  }
  return 0;
}

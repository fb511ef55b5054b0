// The wrappers through which the user database reaches the table engine.
//
// Each keeps the result of its last operation, which is also returned: tables::kOk, which is 0, or
// the engine's error number. On a table that is not open every operation fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/tables/table.h"

using tables::SearchMode;

// A field's place in its table, from 0.
using FieldHandle = size_t;

// An open table. Its copies share it, its current record and its record buffer; it closes with the
// last of them.
class TableRef {
 public:
  TableRef() = default;
  TableRef(std::string_view path, bool save_every_change);
  static TableRef Create(std::string_view path, std::span<const tables::Field> fields,
                         bool save_every_change);

  bool Ok() const { return result_ == tables::kOk; }
  bool Failed() const { return !Ok(); }
  tables::Code LastError() const { return result_; }
  tables::Table& Handle() const { return *table_; }

  // These two give 0 when they fail.
  int32_t RecordNumber();
  int32_t RecordCount();
  tables::Code GotoRecord(int32_t number) { return Keep(table_->Goto(number)); }
  tables::Code DeleteRecord() { return Keep(table_->Delete()); }

  bool Changed();
  tables::Code Refresh() { return Keep(table_->Refresh()); }
  tables::Code Save() { return Keep(table_->Save()); }
  tables::Code Upgrade() { return Keep(table_->Upgrade()); }

 protected:
  tables::Code Keep(tables::Code result) { return result_ = result; }
  // Blank for a field that the table does not have.
  const tables::Value& Buffered(FieldHandle field) const;
  // 0 unless the field holds text.
  size_t WidthOf(FieldHandle field) const;

  std::shared_ptr<tables::Row> buffer_ = std::make_shared<tables::Row>();

 private:
  std::shared_ptr<tables::Table> table_ = std::make_shared<tables::Table>();
  tables::Code result_ = tables::kOk;
};

class FieldRef : public TableRef {
 public:
  // Fails when the table has no such field. It then reads as blank and takes no value.
  FieldRef(const TableRef& table, std::string_view name);

  FieldHandle Handle() const { return handle_; }
  // As it stands in the table's record buffer.
  bool IsBlank() const { return tables::IsBlank(Buffered(handle_)); }
  size_t Width() const { return WidthOf(handle_); }
  // A put cuts a text that does not fit, and a search would then find another.
  bool Fits(std::string_view text) const { return text.size() <= Width(); }

 private:
  FieldHandle handle_ = 0;
};

// Works on a record buffer. Nothing that is put into it reaches the table before Update or Append.
class TableCursor : public TableRef {
 public:
  explicit TableCursor(const TableRef& table);
  // A cursor with a copy of this buffer, for looking at other records while this one is kept.
  TableCursor SecondBuffer() const;

  void Empty();
  tables::Code GetRecord() { return Keep(Handle().Read(*buffer_)); }
  tables::Code Update() { return Keep(Handle().Update(*buffer_)); }
  tables::Code Append() { return Keep(Handle().Append(*buffer_)); }

  // A move also reads the record. Past either end it fails and leaves the buffer as it is.
  tables::Code First() { return ReadAfter(Handle().First()); }
  tables::Code Last() { return ReadAfter(Handle().Last()); }
  tables::Code Next() { return ReadAfter(Handle().Next()); }
  tables::Code Prev() { return ReadAfter(Handle().Prev()); }

  // A search takes its values from the buffer, and does not read the record that it finds.
  tables::Code SearchKey(size_t leading_fields, SearchMode mode);
  tables::Code SearchFieldAt(FieldHandle field, SearchMode mode);
  tables::Code SearchField(const FieldRef& field, SearchMode mode) {
    return SearchFieldAt(field.Handle(), mode);
  }

  // A put, a search and a read in one. Each returns whether the buffer holds a record.
  bool Find(const FieldRef& field, int32_t number, SearchMode mode = SearchMode::kFirst);
  bool Find(const FieldRef& field, std::string_view text);
  // By the values in the buffer.
  bool FindKey(size_t leading_fields);
  // The record whose first key field has that text, or else the one that follows.
  bool FindClosest(const FieldRef& first_key_field, std::string_view text);

  // A blank field gives 0, an empty text or no date. For a date field, a long is its day number.
  int16_t GetShortAt(FieldHandle field) const { return static_cast<int16_t>(GetLongAt(field)); }
  int32_t GetLongAt(FieldHandle field) const;
  std::string GetAlphaAt(FieldHandle field) const;
  std::optional<DosDate> GetDateAt(FieldHandle field) const;

  // A text is cut to its field, and an empty one is a blank.
  tables::Code PutBlankAt(FieldHandle field) { return Put(field, {}); }
  tables::Code PutShortAt(FieldHandle field, int16_t number) { return PutLongAt(field, number); }
  tables::Code PutLongAt(FieldHandle field, int32_t number) { return Put(field, int64_t{number}); }
  tables::Code PutAlphaAt(FieldHandle field, std::string_view text);
  tables::Code PutDateAt(FieldHandle field, DosDate date);

  // The same by a FieldRef.
  int16_t GetShort(const FieldRef& f) const { return GetShortAt(f.Handle()); }
  int32_t GetLong(const FieldRef& f) const { return GetLongAt(f.Handle()); }
  std::string GetAlpha(const FieldRef& f) const { return GetAlphaAt(f.Handle()); }
  std::optional<DosDate> GetDate(const FieldRef& f) const { return GetDateAt(f.Handle()); }
  tables::Code PutBlank(const FieldRef& f) { return PutBlankAt(f.Handle()); }
  tables::Code PutShort(const FieldRef& f, int16_t n) { return PutShortAt(f.Handle(), n); }
  tables::Code PutLong(const FieldRef& f, int32_t n) { return PutLongAt(f.Handle(), n); }
  tables::Code PutAlpha(const FieldRef& f, std::string_view s) { return PutAlphaAt(f.Handle(), s); }
  tables::Code PutText(const FieldRef& f, const char* s) { return PutAlpha(f, s); }
  tables::Code PutDate(const FieldRef& f, DosDate date) { return PutDateAt(f.Handle(), date); }

 private:
  tables::Code ReadAfter(tables::Code move) { return move ? Keep(move) : GetRecord(); }
  tables::Code Put(FieldHandle field, const tables::Value& value);
};

// Locks the current record; tables::kLocked when another user has it.
class RecordLock : public TableRef {
 public:
  explicit RecordLock(const TableRef& table);
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock() { Unlock(); }

  tables::Code GotoLocked() { return Keep(Handle().GotoLock(place_)); }
  tables::Code Unlock();

 private:
  tables::Place place_;
  bool held_;
};

// Keeps every other writer out of the table, so that a number found free is still free when it is
// stored. A record lock cannot do that for a row that does not exist yet. What has been changed is
// undone unless it is committed.
class Transaction : public TableRef {
 public:
  explicit Transaction(const TableRef& table);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  tables::Code Commit();

 private:
  bool open_;
};

// The first number above `counter` that no row holds in `field`, going on from 1 after `highest`.
// It is left in the buffer and in `counter`. 0 when there is none, or the table fails.
uint16_t NextFreeId(TableCursor& cursor, const FieldRef& field, uint16_t& counter, uint16_t highest,
                    bool (*reserved)(uint16_t) = nullptr);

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

// An open table. Its copies share it and its current record; it closes with the last of them.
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

 private:
  std::shared_ptr<tables::Table> table_ = std::make_shared<tables::Table>();
  tables::Code result_ = tables::kOk;
};

class FieldRef : public TableRef {
 public:
  // Fails when the table has no such field. It then reads as blank and takes no value.
  FieldRef(const TableRef& table, std::string_view name);

  size_t Number() const { return number_; }
  size_t Width() const;
  // A put cuts a text that does not fit, and a search would then find another.
  bool Fits(std::string_view text) const { return text.size() <= Width(); }

 private:
  size_t number_ = 0;
};

// A record buffer. Nothing that is put into it reaches the table before Update or Append.
class TableCursor : public TableRef {
 public:
  explicit TableCursor(const TableRef& table);

  void Empty();
  tables::Code GetRecord() { return Keep(Handle().Read(buffer_)); }
  tables::Code Update() { return Keep(Handle().Update(buffer_)); }
  tables::Code Append() { return Keep(Handle().Append(buffer_)); }

  // A move also reads the record. Past either end it fails and leaves the buffer as it is.
  tables::Code First() { return ReadAfter(Handle().First()); }
  tables::Code Last() { return ReadAfter(Handle().Last()); }
  tables::Code Next() { return ReadAfter(Handle().Next()); }
  tables::Code Prev() { return ReadAfter(Handle().Prev()); }

  // A search takes its values from the buffer, and does not read the record that it finds.
  tables::Code SearchKey(size_t leading_fields, SearchMode mode);
  tables::Code SearchField(const FieldRef& field, SearchMode mode);

  // A put, a search and a read in one. Each returns whether the buffer holds a record.
  bool Find(const FieldRef& field, int32_t number, SearchMode mode = SearchMode::kFirst);
  bool Find(const FieldRef& field, std::string_view text);
  // By the values in the buffer.
  bool FindKey(size_t leading_fields);
  // The record whose first key field has that text, or else the one that follows.
  bool FindClosest(const FieldRef& first_key_field, std::string_view text);

  // A blank field gives 0, an empty text or no date. For a date field, a long is its day number.
  bool IsBlank(const FieldRef& field) const { return tables::IsBlank(Get(field)); }
  int16_t GetShort(const FieldRef& field) const { return static_cast<int16_t>(GetLong(field)); }
  int32_t GetLong(const FieldRef& field) const;
  std::string GetAlpha(const FieldRef& field) const;
  std::optional<DosDate> GetDate(const FieldRef& field) const;

  tables::Code PutBlank(const FieldRef& field) { return Put(field, {}); }
  tables::Code PutShort(const FieldRef& field, int16_t number) { return PutLong(field, number); }
  tables::Code PutLong(const FieldRef& field, int32_t number);
  tables::Code PutAlpha(const FieldRef& field, std::string_view text);
  tables::Code PutDate(const FieldRef& field, DosDate date);

 private:
  tables::Code ReadAfter(tables::Code move) { return move ? Keep(move) : GetRecord(); }
  const tables::Value& Get(const FieldRef& field) const;
  tables::Code Put(const FieldRef& field, const tables::Value& value);

  tables::Row buffer_;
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

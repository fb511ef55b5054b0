// The table engine's settings, and what it does to tables as files.
//
// A table is named by its DOS path without the ".DB". It is an SQLite database that holds one SQL
// table of the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/tables/sort_order.h"
#include "platform/tables/values.h"

namespace tables {

// They hold for the tables that are opened afterwards.
struct Settings {
  int buffer_kb = 0;  // of each table, beyond the least that it gets
  SortOrder sort_order = SortOrder::kAscii;
  bool shared = false;  // with other programs, whose record locks count
};
const Settings& CurrentSettings();

Code SetDefaults(int buffer_kb, SortOrder sort_order);
// Locks lie beside their tables, so that servers need not agree on a control directory. One that
// is named must exist all the same.
Code NetInit(std::string_view control_directory, bool shared);

Code CreateTable(std::string_view path, std::span<const Field> fields);
Code DeleteTable(std::string_view path);

// Both leave a key that exists as it is. Fields count from 0.
Code AddPrimaryKey(std::string_view path, size_t leading_fields);
Code AddSecondaryIndex(std::string_view path, size_t field);
// Makes every index of the table anew from its rows.
Code RebuildIndexes(std::string_view path);

// The steps that SQLite has taken for this process: a measure of the tables' work that no clock or
// machine sways. A search through an index takes a few dozen, a look at every row at least one a
// row.
int64_t StepsTaken();

// Whether the file is a table or goes with one. Those beside it may hold its newest rows.
bool IsTableFile(std::string_view file_name);

}  // namespace tables

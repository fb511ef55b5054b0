// Tables as other programs make and read them: pxlib, and the stock sqlite3 tool.
#pragma once

extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_pc.h"

// The tool's output, errors included: a line for each row, "|" between its columns.
inline std::string Sqlite3(const std::filesystem::path& file, const std::string& sql) {
  const std::filesystem::path script = file.parent_path() / "SCRIPT.SQL";
  WriteHostFile(script, ".timeout 3000\n.nullvalue NULL\n" + sql + ";\n");
  return RunCommand("sqlite3 '" + file.string() + "' < '" + script.string() + "' 2>&1").output;
}

// A Paradox table of two fields: the text key, and "Serial", a short that counts up from -1.
inline void WriteParadoxTable(const std::filesystem::path& file, const char* key_name, int width,
                              const std::vector<std::string>& keys) {
  // pxlib frees the fields and their names.
  auto* fields = static_cast<pxfield_t*>(calloc(2, sizeof(pxfield_t)));
  fields[0] = {strdup(key_name), pxfAlpha, width, 0};
  fields[1] = {strdup("Serial"), pxfShort, 2, 0};
  std::filesystem::create_directories(file.parent_path());
  pxdoc_t* table = PX_new();
  PX_create_file(table, fields, 2, file.c_str(), pxfFileTypIndexDB);
  PX_set_value(table, "numprimkeys", 1);
  short serial = -1;
  for (std::string key : keys) {
    std::string record(width + 2, '\0');
    PX_put_data_alpha(table, record.data(), width, key.data());
    PX_put_data_short(table, record.data() + width, 2, serial++);
    PX_put_record(table, record.data());
  }
  PX_close(table);
  PX_delete(table);
}

// TALVEX.CFG: one setting on each line, its three-letter key, "=" and the value. It is read at
// start-up and written anew from the current settings at every orderly shut-down.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kConfigFile[] = "TALVEX.CFG";

// The defaults that depend on the server's directory and its transport, and one board.
void PresetConfig();

// Without the file the program ends, unless it was started with /create.
void ReadConfig();
// The lines that reading the file printed about it, once, for the log that opens after it.
std::vector<std::string> TakeConfigComplaints();
// The old file stays when the new cannot be written whole.
void WriteConfig();

// False for a key that there is not. A value that cannot be used is reported and changes nothing.
bool SetConfigValue(std::string_view key, std::string_view value);

// Key bnw: 0 colour, 1 monochrome; any other keeps key col.
void SetColourScheme(int scheme);

// Whether the PCL converter's width table is there.
bool CheckWidthFile();

// The command line, and the directory in which the server was started.
#pragma once

#include <span>
#include <string>

struct StartupOptions {
  bool create_db = false;
  bool create = false;
  bool restart = false;
  bool override_failures = false;
  bool monochrome = false;
  bool test = false;
  char fit = 0;  // the letter of /fit, 0 without it
  bool wipe = false;
  bool reindex = false;
  bool no_keys = false;
};
inline StartupOptions Options;

inline std::string ServerDir;  // ends in "\"

// An unknown flag ends the program.
void ParseCommandLine(std::span<const std::string> arguments);

// What the three server programs are called, and the two values in which they differ.
#pragma once

#include <cstdint>

inline constexpr char kProductTitle[] = "Talvex Wendrel";
inline constexpr char kVersionText[] = "2.15L";

struct ProgramValues {
  int user_name_width = 17;         // of field Name in the USERS table
  uint16_t min_watchdog_secs = 90;  // no session is dropped sooner
};
inline ProgramValues Program;

// The whole life of a server. Returns the exit code of an orderly stop.
int ServerMain(ProgramValues values, int argc, char** argv);

// The server's clock: seconds since 1970, in local time, from the BIOS tick count.
#pragma once

#include <cstdint>

#include "base/dos_time.h"

uint32_t ServerTime();
DosTime ServerGetTime();
DosDate ServerGetDate();

// What the clock tick read last.
inline DosTime TimeNow;
inline DosDate DateNow;
// Brings both up to date.
void ReadClock();

inline DosTime StartTime;
inline DosDate StartDate;
// Added to the seconds of the day, it gives the seconds since start-up.
inline int32_t UptimeBase = 0;

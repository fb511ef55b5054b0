// Critical errors and Ctrl-C. Nobody may be at the console to answer, so a handler decides by
// policy and leaves a report for the main loop.
#pragma once

#include <cstdint>

#include "platform/pc/dos.h"

struct CriticalErrorReport {
  dos::CriticalError last{};
  dos::CriticalAction action = dos::CriticalAction::kIgnore;
  uint16_t errors = 0;        // of disks, since the last report
  uint16_t failures = 0;      // those of them that were not retried
  bool device_error = false;  // the printer failed
  uint16_t retries_left = 5;
};
inline CriticalErrorReport CritErrReport;

void InstallCritErr();
void RemoveCritErr();
void ReportCritErr();

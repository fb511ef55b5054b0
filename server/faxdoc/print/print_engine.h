// The print engine: prints one DCX or PCX file at a time, a row in each step.
#pragma once

#include <cstdint>
#include <string_view>

enum PrintEngineState : uint8_t {
  kPrintIdle = 0,
  kPrinting = 1,
  kPrintWaiting = 2,   // for a free output slot, when no printer is named
  kPrintAborting = 3,  // with output still in the slots
};
inline PrintEngineState PrintState = kPrintIdle;

inline constexpr int kPrintStarted = 1;
inline constexpr int kPrintRefused = 255;

// Starts a job. A refusal that leaves PrinterHalted set is the printer's fault, not the file's:
// the event should stay queued.
int print_sched(std::string_view path, std::string_view printer);

// A write that fails sets CritErrReport.device_error, for PrinterCheck() to find.
void PrintStep();
void PrintFlush();
// Ends the job, if there is one, at once.
void PrintAbort();

// How much of the file has been read.
int PrintPercentDone();

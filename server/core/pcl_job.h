// The server's side of a PCL conversion. It hands one attachment at a time to the converter, keeps
// the server going from inside it, and records the outcome in every event that shares the file.
#pragma once

#include <cstdint>
#include <string>

#include "server/core/server_limits.h"

// The attachment that is converted now or next; PickConversion chooses it.
inline EventId PclJob = 0;
inline uint16_t PclAttach = 0;
inline std::string PclPath;

// Clearing it stops the converter.
inline bool PclRunning = false;

inline uint16_t PclQueued = 0;  // jobs that wait
inline uint16_t PclHeld = 0;    // events that wait for one of them

inline uint16_t ConverterVersion = 0;
inline std::string ConverterMessage;

// At start-up: takes the converter's options from the configuration, and asks it for its version.
void BuildPclArgs();
uint16_t TestPclConverter();

// Converts PclJob's attachment. It returns only when that has ended.
void ActivatePCL();
// How much of its input the converter has read.
int PclPercentDone();

// Ends an event with this status, and moves it to the log queue as failed.
void ThisFileDead(EventId e, int16_t status);

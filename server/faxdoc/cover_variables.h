// The "$" variables of the cover-page and summary-sheet templates that stand for a field of the
// event's header.
#pragma once

#include <cstdint>
#include <string>

#include "server/core/events/control_file.h"

// What "$" and `letter` stand for; themselves when they are no variable.
std::string CoverVariable(char letter, const ControlFile& header);

// The board's figures for a call, in words.
const char* NoiseWord(int16_t noise);
const char* SignalWord(uint16_t level);
const char* LineQualityWord(int16_t speed, int16_t errors);

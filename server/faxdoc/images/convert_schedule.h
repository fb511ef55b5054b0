// Chooses the events whose images are converted, and drives the two converters: D2T makes the TIFF
// pages of an outgoing fax from its DCX attachments, T2D joins the pages of a received fax into
// one.
#pragma once

#include <cstdint>

#include "server/core/server_limits.h"

// Whoever sets kAwaitsDcxToTiff or kAwaitsTiffToDcx adds one. A count that is too high does no
// harm.
inline uint16_t D2TWaiting = 0, T2DWaiting = 0;

inline bool D2TBusy = false, T2DBusy = false;  // the converter has files open
inline EventId D2TEvent = 0, T2DEvent = 0;
inline uint16_t D2TAttach = 0, T2DAttach = 0;

// Of the current page, and of the file that is being read.
inline uint16_t D2TRowsLeft = 0, D2TPagesLeft = 0;
inline uint16_t T2DRowsLeft = 0, T2DPagesLeft = 0;

// One step of each converter, or a look for its next job. It serves a packet after each step.
void ImageConvertStep();
// Whether that would move anything on.
bool ImageConvertHasWork();

// Drops the job on this event, if there is one. Its flags stay.
void StopImageConversion(EventId e);

// Clears `bit` of EvFlagsB in the event and, when it is a master, in its chain.
void ClearConvertFlag(EventId e, uint8_t bit, uint16_t& count);

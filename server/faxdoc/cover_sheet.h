// Cover pages and summary sheets: the templates TALVEX.COV and TALVEX.SST, filled in from an
// event's control file. One sheet is open at a time, and is expanded in steps.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/server_limits.h"

enum class SheetKind : uint8_t { kCoverPage, kSummary };

inline EventId SheetEvent = 0;  // 0 while no sheet is open
inline SheetKind OpenSheetKind = SheetKind::kCoverPage;

// `output` is the cover page's file, or the printer. Returns whether the sheet is open.
//
// A cover page that cannot be made, now or in a later step, fails its event. A printer fault
// abandons the summary sheet and goes to PrinterCheck(), which leaves PrinterHalted set.
bool OpenCoverSheet(EventId e, std::string_view output, SheetKind kind);

// Expands the next piece. After the last it closes the sheet, and a cover page's event no longer
// has kCoverWanted.
void CoverSheetStep();

// Closes the sheet, if one is open, before its end. The event's flags stay.
void CloseCoverSheet();

// The printer of key prf, a device or a file, as the print engine and the summary sheets use it.
#pragma once

#include <string_view>

#include "server/core/files/file_layer.h"

// A device is made raw; a file is added to.
TrackedFile OpenPrinter(std::string_view name);
bool PrinterReady(const TrackedFile& printer);

// A failure is left in CritErrReport.device_error, whether or not it was a critical error.
bool WritePrinter(const TrackedFile& printer, std::string_view data);

/*
 * Opens, checks and writes the printer through one handle, asking dos::IsDevice rather than the
 * name, so that a file counts as ready without a query and new output lands after what it already
 * holds.
 */
#include "server/faxdoc/print/printer_port.h"

#include "platform/pc/file.h"
#include "server/core/critical_error.h"

TrackedFile OpenPrinter(std::string_view name) {
  TrackedFile printer(TrackedOpen(name, dos::kReadWrite));
  if (!printer) return printer;
  if (dos::IsDevice(printer.handle())) {
    dos::SetRawMode(printer.handle());
  } else {
    dos::Seek(printer.handle(), 0, dos::Origin::kEnd);
  }
  return printer;
}

bool PrinterReady(const TrackedFile& printer) {
  return !dos::IsDevice(printer.handle()) || dos::OutputReady(printer.handle());
}

bool WritePrinter(const TrackedFile& printer, std::string_view data) {
  if (dos::WriteExactly(printer.handle(), AsBytes(data))) return true;
  CritErrReport.device_error = true;
  return false;
}

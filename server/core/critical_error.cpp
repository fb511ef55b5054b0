/*
 * Answers critical errors with a retry or a failure and notes them in CritErrReport. The handler
 * does no logging itself; ReportCritErr later writes the last error to the log. Character devices
 * fail at once, while disks are retried within a budget.
 */
#include "server/core/critical_error.h"

#include "platform/pc/host.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"

namespace {

constexpr uint16_t kRetryForEver = 0xFFFF;

dos::CriticalHandler earlier_handler = nullptr;

dos::CriticalAction DiskErrorAction() {
  CriticalErrorReport& report = CritErrReport;
  // On overflow the count goes to 1, as 0 would mean nothing to report.
  if (++report.errors == 0) report.errors = 1;
  // A signal to stop is the operator's only way out of retrying for ever.
  if (report.retries_left != 0 && (Config.hrm & kHrmRetry) && !pc::StopRequested()) {
    if (report.retries_left != kRetryForEver) --report.retries_left;
    return dos::CriticalAction::kRetry;
  }
  // Refilled for the next error: with a budget of 3, three retries are followed by a failure.
  report.retries_left = Config.hrr;
  ++report.failures;
  return dos::CriticalAction::kFail;
}

dos::CriticalAction CritErrHandler(const dos::CriticalError& error) {
  CritErrReport.last = error;
  CritErrReport.device_error |= error.character_device;
  return CritErrReport.action =
             error.character_device ? dos::CriticalAction::kFail : DiskErrorAction();
}

void BreakHandler() {}

}  // namespace

void InstallCritErr() {
  const dos::CriticalHandler before = dos::SetCriticalHandler(CritErrHandler);
  // A second install must not record our own handler as the earlier one, or removal would put it
  // back.
  if (before != CritErrHandler) earlier_handler = before;
  pc::CatchSignals(BreakHandler);
}

void RemoveCritErr() {
  dos::SetCriticalHandler(earlier_handler);
  pc::ReleaseSignals();
}

void ReportCritErr() {
  using dos::CriticalError;
  if (CritErrReport.errors == 0) return;
  static constexpr const char* kAreas[] = {"DOS", "FAT", "RootDir", "Data"};
  const CriticalError error = CritErrReport.last;  // writing the log may cause another
  const uint16_t flags = error.flags_and_drive;
  // The flags hold the direction, the area and, for disks, the drive in the low byte: 2 gives "C".
  Log("!Critical error: AX=%04x DI=%04x: %s %s area", flags, error.code,
      flags & CriticalError::kWriting ? "Write" : "Read",
      kAreas[(flags & CriticalError::kAreaMask) >> CriticalError::kAreaShift]);
  if (flags & CriticalError::kNotDisk) {
    Log("Error code=%02x", LowByte(error.code));
  } else {
    Log("Drive=%c", 'A' + LowByte(flags));
  }
  Log("!Extended error code=0x%x, Locus=%d", error.extended_error, error.locus);
}

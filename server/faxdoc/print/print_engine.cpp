#include "server/faxdoc/print/print_engine.h"

#include <optional>
#include <string>
#include <utility>

#include "server/core/config/server_config.h"
#include "server/core/critical_error.h"
#include "server/core/engines.h"
#include "server/core/log.h"
#include "server/faxdoc/print/laserjet.h"
#include "server/faxdoc/print/printer_port.h"

namespace {

// Output for no printer waits in one of these until the next flush throws it away.
constexpr int kOutputSlots = 2;

enum class Phase { kJobStart, kPageStart, kRow, kSheetBreak, kPageEnd, kJobEnd, kFinish };

struct Job {
  PrintDriver driver;
  PageSource source;
  TrackedFile printer;
  Phase phase = Phase::kJobStart;
  int full_slots = 0;
};
std::optional<Job> job;

void PrintWrite(std::string_view data) {
  if (job->printer) {
    WritePrinter(job->printer, data);
  } else if (!data.empty() && ++job->full_slots == kOutputSlots) {
    PrintState = kPrintWaiting;
  }
}

void PrintEnd() {
  job.reset();
  CritErrReport.failures = 0;
  PrintState = kPrintIdle;
}

void PrintSlotSwitch() {
  --job->full_slots;
  if (PrintState == kPrintWaiting) PrintState = kPrinting;
}

Phase PrintRowPhase() {
  PrintWrite(job->driver.Row(job->source));
  if (job->driver.rows_done() >= job->source.rows()) return Phase::kPageEnd;
  return job->driver.SheetIsFull() ? Phase::kSheetBreak : Phase::kRow;
}

// Returns the phase that comes next, or nothing after the last.
std::optional<Phase> RunPhase() {
  PrintDriver& driver = job->driver;
  switch (job->phase) {
    case Phase::kJobStart:
      PrintWrite(driver.JobStart());
      return Phase::kPageStart;
    case Phase::kPageStart:
      job->source.NextPage();
      PrintWrite(driver.PageStart(job->source));
      return Phase::kRow;
    case Phase::kRow:
      return PrintRowPhase();
    case Phase::kSheetBreak:
      PrintWrite(driver.SheetBreak());
      return Phase::kRow;
    case Phase::kPageEnd:
      PrintWrite(driver.PageEnd());
      return job->source.HasNextPage() ? Phase::kPageStart : Phase::kJobEnd;
    case Phase::kJobEnd:
      PrintWrite(driver.JobEnd());
      return Phase::kFinish;
    case Phase::kFinish:
      PrintWrite(driver.JobReset());
      break;
  }
  return std::nullopt;
}

bool OpenJob(const std::string& path) {
  std::optional<PrintDriver> driver = SelectPrintDriver(Config.prt);
  if (!driver) {
    Log("!Unknown printer type %d", Config.prt);
    return false;
  }
  TrackedFile file(TrackedOpen(path, dos::kRead));
  if (!file) {
    Log("Could not open file %s, ret val (%d)", path.c_str(), file.handle());
    return false;
  }
  job.emplace(Job{std::move(*driver), PageSource(std::move(file)), {}});
  if (job->source.ReadPageTable()) return true;
  Log("!%s is not a PCX or DCX file that can be printed", path.c_str());
  return false;
}

bool ConnectPrinter(const std::string& name) {
  if (name.empty()) return true;
  job->printer = OpenPrinter(name);
  if (!job->printer) {
    Log("Could not open %s", name.c_str());
    return false;
  }
  if (PrinterReady(job->printer)) return true;
  Log("!Printer not ready -- halting print engine");
  PrinterHalted = true;
  CritErrReport.failures = 0;
  return false;
}

}  // namespace

int print_sched(std::string_view path, std::string_view printer) {
  if (PrintState != kPrintIdle) {
    Log("!print_sched when not idle");
    return kPrintRefused;
  }
  if (CritErrReport.failures != 0) PrinterHalted = true;
  if (PrinterHalted || !OpenJob(std::string(path)) || !ConnectPrinter(std::string(printer))) {
    job.reset();
    return kPrintRefused;
  }
  PrintState = kPrinting;
  return kPrintStarted;
}

void PrintStep() {
  if (PrintState == kPrintIdle || PrintState == kPrintWaiting) return;
  if (PrintState != kPrinting) return Log("illegal printing value (%d)", PrintState);
  const std::optional<Phase> next = RunPhase();
  if (!next) return PrintEnd();
  job->phase = *next;
  // White paper must not pass for the fax: it is printed again, as after a fault of the printer.
  if (job->source.failed()) CritErrReport.device_error = true;
}

void PrintFlush() {
  if (job && job->full_slots > 0) PrintSlotSwitch();
}

void PrintAbort() {
  if (!job) return;
  if (job->full_slots > 0) {
    PrintState = kPrintAborting;
    job->full_slots = 0;
    PrintWrite(job->driver.JobReset());
  }
  PrintEnd();
}

int PrintPercentDone() { return job ? job->source.PercentRead() : 0; }

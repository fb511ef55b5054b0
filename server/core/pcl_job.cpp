#include "server/core/pcl_job.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pc/file.h"
#include "platform/pcl/converter.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/failure.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/attachments.h"
#include "server/core/requests/dispatch.h"
#include "server/faxdoc/archive.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "server/faxdoc/print/print_engine.h"

namespace {

constexpr size_t kInputArgument = 1;
constexpr size_t kMaxArguments = 19;
constexpr int32_t kLeastUsefulOutput = 512;
constexpr int kMaxBurst = 17;

// The converter's steps between two callbacks.
constexpr uint16_t kBusyInterval = 1;
constexpr uint16_t kQuietInterval = 4;

std::vector<std::string> PclArgs;
pcl::PclStatus job_status;
uint8_t BurstCount = 0;  // callbacks that have found a packet since the last pause
bool stopped_by_operator = false;

// ---- The server's turns while the converter runs

void ServeBurst() {
  for (int served = 0; served < kMaxBurst && ServeNextPacket(false); ++served) {
  }
}

void ServeOperator() {
  ServeKeys();
  if (ShutdownState == kStopNow && std::exchange(PclRunning, false)) stopped_by_operator = true;
}

// Leaves the machine to the workstations until they have been quiet for key bti seconds.
void PauseForNetwork() {
  uint32_t deadline = ServerTime() + Config.bti;
  BurstCount = 0;
  while (PclRunning && ServerTime() < deadline) {
    if (ServeNextPacket(false)) {
      BurstCount = LowByte(Config.con);
      deadline = ServerTime() + Config.bti;
      continue;
    }
    ClockTick();
    ImageTurn();
    CoverTurn();
    PrintTurn();
    ArchiveTurn();
    ServeOperator();
    if (PclRunning && !EnginesHaveWork()) SleepUntilDue();
  }
}

void MakeCoversAndPrint() {
  CoverTurn();
  if (PrintState == kPrintIdle) return PrintTurn();
  for (int step = 0; step < Config.ppi; ++step) {
    if (step > 0) ServeNextPacket(false);
    PrintTurn();
  }
}

bool ConvertIdle(pcl::PclStatus& status) {
  const bool served = ServeNextPacket(true);
  if (served) {
    ++BurstCount;
    ClockTick();
    ServeBurst();
  }
  const bool busy = served || ArchiverBusy || PrintState != kPrintIdle || D2TBusy || T2DBusy;
  status.interval = busy ? kBusyInterval : kQuietInterval;

  ClockTick();
  ImageTurn();
  if (ArchiverBusy || ArchiveQueue || LibraryQueue) {
    ArchiveTurn();
    ServeNextPacket(false);
  }
  ServeOperator();

  if (BurstCount > Config.con) {
    if (TimeNow.hour != 23 && TimeNow.hour != 0) PauseForNetwork();
    status.interval = kBusyInterval;
  } else if (ServeNextPacket(false)) {
    ServeBurst();
    status.interval = kBusyInterval;
    MakeCoversAndPrint();
  }
  return PclRunning;
}

int32_t ConvFreeMem() { return HiCoreLeft(); }
void* ConvAlloc(uint16_t size) { return FarAlloc(size); }
void ConvFree(void* block) { FarFree(block); }

constexpr pcl::Host kHost{ConvFreeMem, ConvAlloc, ConvFree, ConvertIdle};

// ---- The conversion

// The event may have been cancelled or removed, and its number taken again, since it was chosen.
bool JobStillWanted() {
  if (!EventExists(PclJob) || !InTaskQueue(PclJob)) return false;
  const auto header = ReadHeader(PclJob);
  const auto ftr = header ? ReadFtr(PclJob, *header, PclAttach) : std::nullopt;
  return !ftr || ftr->type == FileType::kPcl || ftr->type == FileType::kText;
}

bool ErrorIsTolerated(const std::string& output) {
  const auto end = std::ranges::find(Config.tok, 0);
  return std::find(Config.tok.begin(), end, static_cast<uint16_t>(job_status.error_type)) != end &&
         FileSizeByPath(output) > kLeastUsefulOutput;
}

bool RunConverter(const std::string& input, const std::string& output) {
  PclArgs[kInputArgument] = input;
  const pcl::Result result = pcl::PclConvert(PclArgs, job_status, kHost);
  const auto error = static_cast<unsigned>(job_status.error_type);
  if (result == pcl::Result::kDone) {
    if (error != 0 && Config.deb) Log("ActivatePCL -- !PCL: NOERROR, ErrType=0x%04X", error);
    return true;
  }
  Log("!PCL error=%d/%u", static_cast<int>(result), error);
  if (result != pcl::Result::kIncomplete || !ErrorIsTolerated(output)) return false;
  Log("Ignoring PCL error %d/%u", 0, error);
  return true;
}

// A stop may have come after the image took the attachment's place, and before that was recorded.
bool ConvertedAlready() {
  const dos::File file(dos::Open(PclPath, dos::kRead));
  job_status = {.interval = job_status.interval, .message = {}};
  if (!file) return false;
  job_status.pages = CountDcxPages(file.handle());
  job_status.input_length = dos::Length(file.handle());
  return job_status.pages > 0;
}

// The converter works on a copy. So the attachment is in its place whenever the server stops, and
// whenever a request that is served meanwhile hands it on to another event of the chain.
bool ConvertAttachment() {
  const std::string input = EventFileName(PclJob, "PCL"), output = EventFileName(PclJob, "DCX");
  if (!dos::Exists(PclPath) && dos::Exists(input)) RenameFile(input, PclPath);
  if (!dos::IsFile(PclPath)) return false;  // never uploaded, or released with its chain

  const bool converted =
      ConvertedAlready() ||
      (CopyFile(input, PclPath) && RunConverter(input, output) && CommitFile(output) &&
       dos::Replace(output, AttachName(PclJob, PclAttach)) && dos::CommitName(PclPath));
  UnlinkIfPresent(input);
  UnlinkIfPresent(output);
  return converted;
}

// ---- Recording the outcome

// The total of pages and the FTR go out in one write, so that a stop cannot part them.
bool MarkConverted(EventId e) {
  auto header = ReadHeader(e);
  auto ftr = header ? ReadFtr(e, *header, PclAttach) : std::nullopt;
  if (!Holds(ftr.has_value(), e)) return false;
  if (ftr->type == FileType::kDcx) return true;
  CountDown(PclHeld);

  header->total_pages += job_status.pages - ftr->page_count;
  ftr->type = FileType::kDcx;
  ftr->file_size = job_status.input_length;
  ftr->page_count = job_status.pages;
  if (Config.nch) ftr->path = ftr->path.str().substr(0, ftr->path.view().find('.')) + ".DCX";

  const uint32_t position = FtrPosition(*header, PclAttach);
  std::vector<uint8_t> bytes(position + sizeof(FTR));
  if (ReadControlBytes(e, 0, bytes) != bytes.size()) return false;
  Store(bytes, 0, *header);
  Store(bytes, position, *ftr);
  return WriteControlBytes(e, 0, bytes);
}

// The master comes last: after a stop, it is the one that is taken up again.
bool MarkChainConverted() {
  const EventId master = ChainMaster(PclJob);
  return std::ranges::all_of(ChainSlaves(master), MarkConverted) && MarkConverted(master);
}

// Returns the event whose job it was.
EventId ClearJob() {
  CountDown(PclQueued);
  PclAttach = 0;
  PclPath.clear();
  return std::exchange(PclJob, 0);
}

void ConvertDone() { PickConversion(ClearJob()); }

// The master comes last, and takes the files with it.
void ConvertAbort() {
  const EventId master = ChainMaster(ClearJob());
  for (EventId slave : ChainSlaves(master)) ThisFileDead(slave, kStatusConversionFailed);
  ThisFileDead(master, kStatusConversionFailed);
}

void DropAttachments(EventId e, int16_t status) {
  const auto header = ReadHeader(e);
  const int count = header ? header->ftr_count.get() : 0;
  if (status != kStatusConversionFailed || !ChainSlaves(e).empty()) {
    GiveUp(e, count, /*wipe=*/true);
  } else if (!IsChainSlave(e)) {
    for (int n = count; n >= 1; --n) UnlinkIfPresent(AttachName(e, n));
  }
}

}  // namespace

void BuildPclArgs() {
  PclArgs = {Config.sft, "", Config.hpp, Config.wid};
  for (std::string_view option : Tokens(Config.cdc, kListSeparators)) {
    if (PclArgs.size() < kMaxArguments) PclArgs.emplace_back(option);
  }
}

uint16_t TestPclConverter() {
  const std::string arguments[] = {Config.sft, "-V -D"};
  const pcl::Result major = pcl::PclConvert(arguments, job_status, kHost);
  if (ConverterMessage.empty()) ConverterMessage = job_status.message;
  return static_cast<int>(major) * 100 + static_cast<int>(job_status.error_type);
}

int PclPercentDone() {
  return job_status.input_length > 0 ? int64_t{job_status.consumed} * 100 / job_status.input_length
                                     : 0;
}

void ActivatePCL() {
  if (!JobStillWanted()) {
    ClearJob();
    return;
  }
  PclPath = AttachName(PclJob, PclAttach);
  PclRunning = true;
  stopped_by_operator = false;

  const bool converted = ConvertAttachment() && MarkChainConverted();
  const bool withdrawn = !std::exchange(PclRunning, false) && !stopped_by_operator;
  if (!converted && stopped_by_operator) {
    // The operator stopped the server, not the job: its attachment is still in its place, and its
    // event still waits for the conversion, which the next start takes up again.
    Log("Conversion of %s Stopped", PclPath.c_str());
    ClearJob();
    return;
  }
  Log("Conversion of %s %s", PclPath.c_str(), converted ? "Done" : "Failed");
  if (converted) {
    ConvertDone();
  } else if (withdrawn) {
    ClearJob();  // its event has had its end already, and the rest of its chain goes on
  } else {
    ConvertAbort();
  }
}

void ThisFileDead(EventId e, int16_t status) {
  if (!EventExists(e) || !InTaskQueue(e)) return;
  Trace("*ThisFileDead: E=%u", e);
  EndEventWithStatus(e, status);
  DropAttachments(e, status);

  // An engine that still needs the files finds them through the chain.
  if (EvChain[e] != kNotChained && !(EvFlagsA[e] & kReleasePending) && ChainSlaves(e).empty()) {
    EvChain[e] = kNotChained;
    MarkDirty(kDirtyChains);
  }
}

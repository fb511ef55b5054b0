/*
 * Measures the memory that is left and spends it on larger settings. One Fit passes through all
 * steps: AdviseOnMemoryManagers corrects the figures, FitSwapMemory spends EMS and XMS on the
 * event cache, and FitConventionalMemory spends the rest on buffers and caches. The running server
 * keeps the memory it has, so a non-zero result means that a restart is due.
 */
#include "server/core/startup/memory_fit.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/pc/dos.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/memory.h"
#include "server/core/config/server_config.h"
#include "server/core/files/cache_memory.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/transport/xp.h"

namespace {

constexpr int32_t kHeapSlack = 4 * kKilobyte;
constexpr int32_t kEmsForOverlays = 64 * kKilobyte;
constexpr int32_t kSwapMemoryKeptFree = 600 * kKilobyte;
constexpr int32_t kConverterReserve = 140 * kKilobyte;
constexpr int32_t kConverterReserveWithEms = 76 * kKilobyte;
constexpr int kDatabaseCacheStepKb = 4;

constexpr int kWantedCacheSlots = 254;
constexpr int kWantedBuffers = 110;
constexpr int kWantedDatabaseCacheKb = 64;
constexpr uint8_t kMostNetBiosCommands = 20;

struct Fit {
  int32_t conventional, ems, xms;  // bytes to spare
  bool ems_usable = false;
  int changes = 0;
};

Fit Measure() {
  const int32_t heap = HiCoreLeft();
  const CacheMemory cache = CacheMemInfo();
  // EMS counts only when the cache lies in it. The slack is taken off only where the heap is
  // larger than the slack, so the figure does not start below zero.
  Fit fit{heap > kHeapSlack ? heap - kHeapSlack : heap,
          cache.kind == CacheMemory::kEms ? cache.free : 0, xms::LargestFreeKb() * kKilobyte};
  if (Config.deb) {
    Log("FIT: Conv=%d, EMS4=%d, XMS2=%d, CommBuffSize=%d", fit.conventional, fit.ems, fit.xms,
        CommBuffSize);
  }
  return fit;
}

// Advice on the machine changes no setting, so it is no reason to start again: a machine that
// keeps both kinds of memory would never be fitted otherwise.
void AdviseOnMemoryManagers(Fit& fit) {
  // Equal figures are taken for one pool and counted once: 2048 KB reported both ways leaves 2048
  // KB of EMS and no XMS.
  if (fit.xms == fit.ems) fit.xms = 0;  // one manager offers the same memory both ways
  if (fit.xms && fit.ems) {
    LogMessage("*** Both EMS and XMS memory found, please convert all to EMS ***");
  }
  fit.ems_usable = HaveEms(4);
  if (fit.ems_usable) {
    fit.ems -= kEmsForOverlays;
  } else if (dos::GetVersion().major >= 5) {
    LogMessage("*** Please remove DOS=HIGH from CONFIG.SYS or provide EMS memory ***");
  }
}

// Raises a setting towards `wanted`, by `step` for every `cost` bytes, and pays from `spare`.
void Raise(int16_t& setting, int wanted, int32_t& spare, int32_t cost, int step = 1) {
  // Rounds up to whole steps. From 50 to 64 by 4 takes 4 steps; 20 KB at 4 KB each pays for them,
  // the result 66 is cut to 64, and 4 KB remain. The setting must be below `wanted`, which the
  // callers check.
  const int32_t needed = (wanted - setting + step - 1) / step;
  const int32_t bought = std::min(needed, spare / cost);
  setting = std::min(setting + bought * step, wanted);
  // When the money runs out, the remainder is dropped too, so settings raised later get nothing.
  spare = bought < needed ? 0 : spare - bought * cost;
}

void FitSwapMemory(Fit& fit) {
  // With 1600 KB of EMS and XMS together, 1000 KB may be spent.
  int32_t spare = fit.ems + fit.xms - kSwapMemoryKeptFree;
  if (Config.cac >= kWantedCacheSlots || spare <= 0) return;
  Raise(Config.cac, kWantedCacheSlots, spare, kMaxCacheSlotSize);
  Log("- Increasing event cache to %u", Config.cac);
  ++fit.changes;
}

void FitConventionalMemory(Fit& fit) {
  // The two reserves differ by 64 KB, the amount of EMS that was set aside for overlays.
  fit.conventional -= fit.ems_usable ? kConverterReserveWithEms : kConverterReserve;
  if (fit.conventional < 0) {
    LogMessage("*** PCL conversions may fail due to shortage of conventional memory");
    return;
  }
  // Buffers have the first claim. Unless they reach their goal, nothing is left for the two caches
  // below.
  if (Config.buf < kWantedBuffers) {
    Raise(Config.buf, kWantedBuffers, fit.conventional, CommBuffSize);
    Log("- Increasing communication buffers to %u", Config.buf);
    if (XP_Name == std::string_view("NetBIOS"))
      Config.cmd = std::min(Config.cmd, kMostNetBiosCommands);
    ++fit.changes;
  }
  // The event cache is paid from conventional memory only when there is neither EMS nor XMS to
  // spend.
  if (Config.cac < kWantedCacheSlots && fit.conventional >= kConventionalSlotSize && !fit.ems &&
      !fit.xms) {
    Raise(Config.cac, kWantedCacheSlots, fit.conventional, kConventionalSlotSize);
    Log("- Increasing event cache buffers to %u", Config.cac);
    ++fit.changes;
  }
  constexpr int32_t kStepCost = kDatabaseCacheStepKb * kKilobyte;
  if (Config.dbc < kWantedDatabaseCacheKb && fit.conventional >= kStepCost) {
    Raise(Config.dbc, kWantedDatabaseCacheKb, fit.conventional, kStepCost, kDatabaseCacheStepKb);
    Log("- Increasing database cache to %u K", Config.dbc);
    ++fit.changes;
  }
}

}  // namespace

int MemoryFit() {
  // The advice is logged in full whatever level is set; the old level returns at the end.
  const uint8_t log_level = std::exchange(Config.log, kLogEverything);
  Fit fit = Measure();
  AdviseOnMemoryManagers(fit);
  FitSwapMemory(fit);
  FitConventionalMemory(fit);
  if (fit.changes != 0) {
    LogMessage("- Server settings tuned, please restart server for settings to take effect");
    // Replaces the wide masks that /FIT set in ReadSettings.
    Config.vrm = kVrmEms | kVrmExtended;
    Config.mem = kMemEms | kMemXms;
    LogMessage("PRESS ANY KEY TO CONTINUE (these comments will be available in ERROR.LOG)");
    kbd::Read();
  }
  Config.log = log_level;
  return fit.changes;
}

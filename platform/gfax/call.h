// What the calls that a board makes and those that it answers have in common.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/gfax/locations.h"
#include "platform/gfax/records.h"
#include "platform/pc/clock.h"

namespace gfax {

// A call moves in steps of bounded work. Each step gives the time until the next, or this.
using NextStep = std::optional<pc::Duration>;
inline constexpr NextStep kCallOver = std::nullopt;
inline constexpr pc::Duration kAtOnce{};
inline constexpr pc::Duration kRetryPause = std::chrono::seconds(1);

// The most of a file that one step copies.
inline constexpr size_t kChunkBytes = 256 * 1024;

// The figures of a call that has been connected since then. This line is always a good one.
inline void NoteConnection(QueueRecord& record, pc::Instant since) {
  constexpr uint16_t kFaxSpeed = 14400;
  constexpr uint16_t kGoodSignal = 20000;
  constexpr uint16_t kLittleNoise = 30;
  const int64_t seconds = std::chrono::ceil<std::chrono::seconds>(pc::Now() - since).count();
  record.connect_seconds = std::clamp<int64_t>(seconds, 1, INT16_MAX);
  record.speed = record.file_transfer ? kFileRate : kFaxSpeed;
  record.signal_level = kGoodSignal;
  record.noise = kLittleNoise;
}

}  // namespace gfax

// The board driver, as its multiplex calls show it. It loads when it is first asked for, and
// moves on only inside Run().
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "platform/gfax/records.h"
#include "platform/pc/clock.h"

namespace gfax {

inline constexpr uint8_t kMultiplexId = 0xCA;

// Whether the driver answers to this id. The other calls need it to have said yes.
bool Installed(uint8_t multiplex_id);

// Record n is board n's; record 0 is nobody's.
std::span<const StatusMem> StatusMemory();

// The request pipe. It has one user at a time.
using PipeHandle = uint16_t;
enum PipeStatus : uint16_t { kPipeOk = 0, kPipeBusy = 2, kNoSuchPipe = 3, kBadPipeHandle = 6 };
PipeStatus OpenPipe(std::string_view name, PipeHandle& handle);
PipeStatus WritePipe(PipeHandle handle, ConstBytes request);
PipeStatus ReadPipe(PipeHandle handle, Bytes reply, size_t& count);  // 0 bytes: no reply yet
PipeStatus ClosePipe(PipeHandle handle);

// Lets the driver run for this long. With no time at all it does at most one page's work, and when
// it has more to do it keeps the next poll from sleeping.
void Run(pc::Duration duration = {});

// ---- For tests

// The channel drops its call without a result, and is dead until it is initialised again.
void KillChannel(int board);

enum class PipeFault { kNone, kStaysBusy, kNeverAnswers };
void SetPipeFault(PipeFault fault);

}  // namespace gfax

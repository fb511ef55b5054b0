/*
 * Carries requests to the board driver through its pipe, and reads the driver's status memory.
 * Each request opens the pipe, writes, waits for the reply and closes the pipe again. The waits
 * pass through gfax::Run, so the driver gets to work meanwhile, but the caller is held up until
 * they end.
 */
#include "server/faxdoc/gammafax/gfax_link.h"

#include <algorithm>
#include <chrono>

#include "base/scope_exit.h"
#include "platform/gfax/driver.h"
#include "server/core/config/server_config.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kOpenTimeout{5000};
constexpr milliseconds kReplyTimeout{60000};
constexpr milliseconds kPause{55};
constexpr int kWriteTries = 3;

gfax::PipeStatus OpenPipe(gfax::PipeHandle& pipe) {
  const pc::Instant deadline = pc::Now() + kOpenTimeout;
  for (;;) {
    // The pipe is tried before the deadline is looked at, so there is at least one attempt, and
    // the last error is what the caller gets.
    const gfax::PipeStatus status = gfax::OpenPipe(gfax::kPipeName, pipe);
    if (status == gfax::kPipeOk || pc::Now() >= deadline) return status;
    gfax::Run(kPause);
  }
}

gfax::PipeStatus WriteRequest(gfax::PipeHandle pipe, const GFaxRequest& request) {
  // Starting as busy lets the loop begin. Only a busy pipe is tried again; another error ends the
  // loop at once.
  gfax::PipeStatus status = gfax::kPipeBusy;
  for (int i = 0; i < kWriteTries && status == gfax::kPipeBusy; ++i) {
    status = gfax::WritePipe(pipe, BytesOf(request));
  }
  return status;
}

uint16_t ReadReply(gfax::PipeHandle pipe, GFaxRequest& reply) {
  const pc::Instant deadline = pc::Now() + kReplyTimeout;
  for (;;) {
    size_t count = 0;
    const gfax::PipeStatus status = gfax::ReadPipe(pipe, BytesOf(reply), count);
    // A good status with no bytes means that the reply has not come yet.
    if (status != gfax::kPipeOk || count > 0) return status;
    if (pc::Now() >= deadline) return kGFaxNoReply;
    gfax::Run(kPause);
  }
}

}  // namespace

bool GFaxInstalled() {
  if (Config.gfk == 0) Config.gfk = gfax::kMultiplexId;
  return gfax::Installed(LowByte(Config.gfk));
}

// Entry 0 of the status memory is not counted as a board: five entries make four boards.
int GFaxBoardCount() { return GFaxInstalled() ? std::ssize(gfax::StatusMemory()) - 1 : -1; }

std::optional<GFaxStatusMem> GFaxReadStatusMem(int channel) {
  // Without the driver the count is -1, so even channel 0 is refused here.
  if (channel < 0 || channel > GFaxBoardCount()) return std::nullopt;
  return gfax::StatusMemory()[channel];
}

// A deadline already past would give a negative time, so it becomes zero.
void GFaxWait(pc::Instant deadline) { gfax::Run(std::max<pc::Duration>(deadline - pc::Now(), {})); }

void GFaxDelay(int milliseconds) { gfax::Run(std::chrono::milliseconds(milliseconds)); }
void GFaxYield() { gfax::Run(); }

uint16_t GFaxPipeRequest(GFaxRequest& request) {
  if (!GFaxInstalled()) return kGFaxNotInstalled;
  gfax::PipeHandle pipe = 0;
  if (const gfax::PipeStatus status = OpenPipe(pipe)) return status;
  ScopeExit close([&] { gfax::ClosePipe(pipe); });

  if (const gfax::PipeStatus status = WriteRequest(pipe, request)) return status;
  return ReadReply(pipe, request);
}

GFaxRequest GFaxMakeRequest(int channel, uint16_t function, uint16_t parameter1,
                            uint16_t parameter2, ConstBytes data) {
  GFaxRequest request{};
  request.function = function;
  request.channel = channel;
  request.parameter1 = parameter1;
  request.parameter2 = parameter2;
  // Longer data is cut off here without an error; GFaxRemoteData checks the length beforehand.
  std::copy_n(data.begin(), std::min(data.size(), sizeof request.data), request.data);
  return request;
}

GFaxReply GFaxRemoteFunction(int channel, uint16_t function, uint16_t parameter1,
                             uint16_t parameter2, std::string_view text) {
  // The closing zero byte is sent too and counts towards the length limit.
  return GFaxRemoteData(channel, function, parameter1, parameter2,
                        AsBytes(std::string(text) + '\0'));
}

GFaxReply GFaxRemoteData(int channel, uint16_t function, uint16_t parameter1, uint16_t parameter2,
                         ConstBytes data) {
  if (data.size() > sizeof(GFaxRequest::data)) return {kGFaxDataTooLong};
  GFaxRequest request = GFaxMakeRequest(channel, function, parameter1, parameter2, data);
  // A failure of the link takes the place of the driver's status, so callers need to test only
  // that one field.
  if (const uint16_t error = GFaxPipeRequest(request)) return {error};
  return {request.status, request.result};
}

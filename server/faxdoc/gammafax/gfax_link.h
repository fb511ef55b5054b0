// The link to the board driver: its multiplex calls, and requests through its pipe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "platform/gfax/records.h"
#include "platform/pc/clock.h"

using GFaxRequest = gfax::Request;
using GFaxStatusMem = gfax::StatusMem;

// What a request can fail with, besides the pipe's own errors.
inline constexpr uint16_t kGFaxNotInstalled = 5;
inline constexpr uint16_t kGFaxNoReply = 10;
inline constexpr uint16_t kGFaxDataTooLong = 4003;

bool GFaxInstalled();
int GFaxBoardCount();  // -1 when the driver does not say
std::optional<GFaxStatusMem> GFaxReadStatusMem(int channel);

// Let the driver run: until then, for this long, or for a moment.
void GFaxWait(pc::Instant deadline);
void GFaxDelay(int milliseconds);
void GFaxYield();

// Sends the request and puts the reply in its place. Returns 0, or why there is no reply.
uint16_t GFaxPipeRequest(GFaxRequest& request);
GFaxRequest GFaxMakeRequest(int channel, uint16_t function, uint16_t parameter1,
                            uint16_t parameter2, ConstBytes data = {});

struct GFaxReply {
  uint16_t status = 0;  // 0 is done; else why there is no reply, or the driver's objection
  uint16_t result = 0;
};
GFaxReply GFaxRemoteFunction(int channel, uint16_t function, uint16_t parameter1,
                             uint16_t parameter2, std::string_view text = {});
GFaxReply GFaxRemoteData(int channel, uint16_t function, uint16_t parameter1, uint16_t parameter2,
                         ConstBytes data = {});

// A workstation's packet. The reply is written into the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

enum class PacketClass : uint8_t {
  kCasCall = 1,
  kLogin = 2,
  kLogout = 3,
  kDosCall = 4,
  kUpload = 5,
  kNewEvent = 6,
  kWatchdog = 7,
  kUnknown = 0xFF,  // in a reply
};

// One register of the call, whole or in halves.
struct Register {
  uint8_t low, high;

  constexpr uint16_t get() const { return MakeWord(high, low); }
  constexpr operator uint16_t() const { return get(); }
  constexpr Register& operator=(uint16_t word) {
    low = LowByte(word);
    high = HighByte(word);
    return *this;
  }
};

inline constexpr size_t kPacketDataSize = 512;

struct RequestPacket {
  PacketClass packet_class;
  uint8_t session;  // slot
  Register ax;      // the function; in the reply, the result
  Register bx, cx, dx;
  uint8_t data[kPacketDataSize];
};
static_assert(sizeof(RequestPacket) == 522 && offsetof(RequestPacket, data) == 10);

// Reply lengths: up to and including a register.
inline constexpr uint16_t kThroughAx = 4;
inline constexpr uint16_t kThroughBx = 6;
inline constexpr uint16_t kThroughDx = 10;

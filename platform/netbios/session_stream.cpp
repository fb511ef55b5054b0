/*
 * Cuts a TCP byte stream into packets and writes packets onto it. Peek leaves a whole packet in
 * the input and returns a view of it, so the same one comes back until Pop removes it.
 */
#include "platform/netbios/session_stream.h"

#include <algorithm>

namespace netbios {
namespace {

struct Header {
  SessionType type;
  uint8_t flags;
  be16 length;
};
constexpr uint8_t kLengthExtension = 0x01;  // the length's 17th bit

constexpr size_t kLongestKept = 4096;

}  // namespace

std::optional<SessionPacket> SessionStream::Peek() {
  for (;;) {
    const size_t skipped = std::min(to_skip_, input().size());
    Consume(skipped);
    to_skip_ -= skipped;
    if (input().size() < sizeof(Header)) return std::nullopt;

    const auto header = Load<Header>(input());
    // The flag supplies bit 16: flags 01h with a length field of 0002h mean 65538 bytes.
    const size_t length = (header.flags & kLengthExtension) << 16 | header.length;
    const bool unwanted = header.type == SessionType::kKeepAlive ||
                          (header.type == SessionType::kMessage && length > kLongestKept);
    if (unwanted) {
      // The header is still in the input, so it counts too. What has not arrived yet stays in
      // to_skip_ for later calls.
      to_skip_ = sizeof header + length;
      continue;
    }
    // No other packet is that long: it is handed over empty, to be found wrong.
    if (length > kLongestKept) return SessionPacket{header.type, {}};
    if (input().size() < sizeof header + length) return std::nullopt;
    return SessionPacket{header.type, input().subspan(sizeof header, length)};
  }
}

void SessionStream::Pop(const SessionPacket& packet) {
  Consume(sizeof(Header) + packet.data.size());
}

void SessionStream::Send(SessionType type, ConstBytes data) {
  // 65536 bytes give flag 1 and length 0. The 17 bits reach up to 131071.
  const uint8_t flags = data.size() >> 16 & kLengthExtension;
  Write(BytesOf(Header{type, flags, static_cast<uint16_t>(data.size())}), data);
}

}  // namespace netbios

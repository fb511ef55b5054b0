// How a request's handler says what goes back, and how it takes a text from the packet.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "server/core/requests/protocol.h"
#include "server/core/requests/results.h"
#include "server/transport/xp.h"

// The word for AX, and how much of the packet goes back.
struct Reply {
  constexpr Reply(Result ax, uint16_t bytes = kThroughAx) : result(ax), length(bytes) {}
  Result result;
  uint16_t length;
};

// The handler has replied itself, and the packet is the transport's again.
inline constexpr Reply kReplied{kDone, 0};

// A success that carries more than AX; a refusal never does.
constexpr Reply IfDone(Result result, uint16_t length) {
  return {result, result == kDone ? length : kThroughAx};
}

template <Record T>
Reply ReplyWith(RequestPacket& packet, const T& record) {
  Store(packet.data, 0, record);
  return {kDone, WithData(sizeof record)};
}

inline void SendReply(RequestPacket& packet, Reply reply) {
  if (reply.length == 0) return;
  packet.ax = reply.result;
  XP_Report(packet, reply.length);
}

// The text in the packet's data; nothing when it has no terminator.
inline std::optional<std::string_view> DataText(const RequestPacket& packet) {
  const std::string_view data = AsText(packet.data);
  const size_t end = data.find('\0');
  if (end == data.npos) return std::nullopt;
  return data.substr(0, end);
}

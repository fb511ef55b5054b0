// The packets of the session service (RFC 1002, section 4.3) on a TCP stream.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/bytes.h"
#include "platform/net/socket.h"

namespace netbios {

inline constexpr uint16_t kSessionPort = 139;

enum class SessionType : uint8_t {
  kMessage = 0x00,
  kRequest = 0x81,
  kAccepted = 0x82,
  kRefused = 0x83,
  kKeepAlive = 0x85,
};

struct SessionPacket {
  SessionType type;
  ConstBytes data;  // valid until the next poll
};

class SessionStream : public net::TcpStream {
 public:
  using TcpStream::TcpStream;

  // The next packet, once it is whole. Keep-alives are passed over, and so are messages far longer
  // than any of ours, without being stored.
  std::optional<SessionPacket> Peek();
  void Pop(const SessionPacket& packet);

  void Send(SessionType type, ConstBytes data = {});

 private:
  size_t to_skip_ = 0;
};

}  // namespace netbios

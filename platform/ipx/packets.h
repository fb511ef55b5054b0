// IPX, SPX and SAP as they are on the wire.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/text.h"

namespace ipx {

inline constexpr uint16_t kUdpPort = 213;
inline constexpr size_t kLongestPacket = 576;

struct Node {
  be16 port;  // the station's UDP port; 0 for the common one
  be32 host;
};
inline constexpr Node kEveryNode{0xFFFF, 0xFFFFFFFF};

struct Address {
  be32 network;
  Node node;
  be16 socket;
};

enum class PacketType : uint8_t { kUnknown = 0, kEcho = 2, kSpx = 5 };
inline constexpr uint16_t kNoChecksum = 0xFFFF;

struct IpxHeader {
  be16 checksum;
  be16 length;  // with this header
  uint8_t transport_control;
  PacketType type;
  Address destination;
  Address source;
};
static_assert(sizeof(IpxHeader) == 30);

struct Packet {
  IpxHeader header;
  ConstBytes data;
};

// Nothing for a datagram that is shorter than its header says. Padding is dropped.
inline std::optional<Packet> ParsePacket(ConstBytes datagram) {
  const auto header = Load<IpxHeader>(datagram);
  if (header.length < sizeof header || header.length > datagram.size()) return std::nullopt;
  return Packet{header, datagram.first(header.length).subspan(sizeof header)};
}

// ---- SPX

// Connection control.
inline constexpr uint8_t kSystemPacket = 0x80;
inline constexpr uint8_t kAckWanted = 0x40;
// Datastream types.
inline constexpr uint8_t kEndOfConnection = 0xFE;
inline constexpr uint8_t kEndAcknowledged = 0xFF;

inline constexpr uint16_t kUnknownConnection = 0xFFFF;

// It follows the IPX header.
struct SpxHeader {
  uint8_t control;
  uint8_t datastream;
  be16 source_id;
  be16 destination_id;
  be16 sequence;
  be16 acknowledge;  // the next sequence number that the sender expects
  be16 allocation;   // the last one that it has room for
};
static_assert(sizeof(SpxHeader) == 12);

inline constexpr size_t kLongestSpxData = kLongestPacket - sizeof(IpxHeader) - sizeof(SpxHeader);

// ---- SAP

inline constexpr uint16_t kSapSocket = 0x0452;
inline constexpr uint16_t kGeneralQuery = 1;
inline constexpr uint16_t kGeneralResponse = 2;
inline constexpr uint16_t kNearestQuery = 3;
inline constexpr uint16_t kNearestResponse = 4;

inline constexpr uint16_t kFaxServerType = 0x0171;
inline constexpr uint16_t kEveryServerType = 0xFFFF;

struct SapQuery {
  be16 operation;
  be16 server_type;
};

// A response with one entry.
struct SapPacket {
  be16 operation;
  be16 server_type;
  FixedText<48> name;
  Address address;
  be16 hops;
};
static_assert(sizeof(IpxHeader) + sizeof(SapPacket) == 96);

// The fax server that a packet's data tells of, if it is a response.
inline std::optional<SapPacket> ParseFaxServerResponse(ConstBytes data) {
  const auto sap = Load<SapPacket>(data);
  const bool response = sap.operation == kGeneralResponse || sap.operation == kNearestResponse;
  if (!response || data.size() < sizeof sap || sap.server_type != kFaxServerType) {
    return std::nullopt;
  }
  return sap;
}

}  // namespace ipx

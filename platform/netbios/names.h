// NetBIOS names, and the packets of the name service (RFC 1002, section 4.2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace netbios {

inline constexpr uint16_t kNamePort = 137;
inline constexpr std::string_view kAnyName = "*";

// A name as it is compared: its first 16 bytes, without trailing blanks and NULs.
std::string PlainName(std::string_view name);

std::string EncodeName(std::string_view name);
// Takes an encoded name off the front of `bytes` and returns it plain. A scope is passed over.
std::optional<std::string> TakeName(ConstBytes& bytes);

// Asks who holds a name or, for kAnyName, what a node is called.
std::string NameQuery(uint16_t id, std::string_view name);
// The name that a positive response to that query gives.
std::optional<std::string> NameInResponse(ConstBytes datagram, uint16_t id);

// What the holder of a name says to a datagram, if anything: it answers queries for the name and
// for the node's status, and objects to another's claim.
std::optional<std::string> AnswerForName(ConstBytes datagram, std::string_view name,
                                         uint32_t address);

}  // namespace netbios

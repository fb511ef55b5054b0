// The service by which workstations read and edit users.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/text.h"
#include "server/core/requests/packet.h"
#include "server/core/requests/results.h"
#include "server/core/requests/session.h"

// The wide ones come from workstations that know of 32 boards and of the routing text.
enum class ProfileFunction : uint8_t {
  kWrite = 171,
  kReadByName = 172,
  kReadByMailbox = 173,
  kWideWrite = 190,
  kWideReadByName = 191,
  kWideReadByMailbox = 192,
};

struct ProfileDate {
  le16 year;
  uint8_t month, day;
};

struct UserProfile {
  FixedText<80> name;
  le16 mailbox;
  le16 in_board_low, out_board_low;
  le16 rights;
  FixedText<16> password;
  ProfileDate last_login, first_login;
  FixedText<80> fax_name;
  le16 in_board_high, out_board_high;
  le16 zero;
  FixedText<32> routing;
  uint8_t unused[10];
};
static_assert(sizeof(UserProfile) == 240 && offsetof(UserProfile, fax_name) == 112 &&
              offsetof(UserProfile, routing) == 198);

// The profile is the packet's data, in the request and in the reply. The caller sends the reply.
Result UProfile(ProfileFunction function, const SessionRec& session, RequestPacket& packet);

/*
 * Builds and reads name service datagrams as plain bytes and keeps no state between calls. Both
 * readers, NameInResponse and AnswerForName, start from ParseOpening, which checks the lengths and
 * splits off header, name and kind. Replies go through Response, which echoes the request's id,
 * encoded name and type so that the asker can match them. On the wire a name is 16 padded bytes
 * spelled as 32 letters; in the code it is compared in the form that PlainName gives.
 */
#include "platform/netbios/names.h"

#include <array>

#include "base/text.h"

namespace netbios {
namespace {

constexpr size_t kNameSize = 16;
constexpr size_t kEncodedSize = 2 * kNameSize;  // a letter from 'A' for each half of a byte
constexpr size_t kLongestLabel = 63;

// The records here are copied to and from datagrams as raw bytes, so the order and width of their
// fields are the wire format.
struct Header {
  be16 id;
  be16 flags;
  be16 questions, answers, authorities, additionals;
};
constexpr uint16_t kResponse = 0x8000;
constexpr uint16_t kOpcodeMask = 0x7800;
constexpr uint16_t kQuery = 0x0000;
constexpr uint16_t kRegistration = 0x2800;
constexpr uint16_t kAuthoritative = 0x0400;
constexpr uint16_t kRecursionDesired = 0x0100;
constexpr uint16_t kRecursionAvailable = 0x0080;
constexpr uint16_t kErrorMask = 0x000F;
constexpr uint16_t kNameIsActive = 0x0006;

// Behind the name in a question, and again in a record.
struct Kind {
  be16 type;
  be16 net_class;
};
constexpr uint16_t kAddressType = 0x0020;
constexpr uint16_t kStatusType = 0x0021;
constexpr uint16_t kInternet = 1;

struct RecordTail {
  be32 seconds_to_live;
  be16 data_size;
};
constexpr uint32_t kAddressLifetime = 300;

struct AddressData {
  be16 flags;  // 0: a unique name of a broadcast node
  be32 address;
};

// Of a node with one name.
struct StatusData {
  uint8_t name_count;
  std::array<char, kNameSize> name;
  be16 flags;
  uint8_t statistics[46];
};
constexpr uint16_t kActiveName = 0x0400;

// The header and the first question or record, which begin alike.
struct Opening {
  Header header;
  ConstBytes encoded_name;
  std::string name;
  uint16_t type;
  ConstBytes rest;
};

// The views in the result point into `datagram`, which must outlive it. `encoded_name` keeps the
// length byte, any scope and the closing zero, ready to be echoed.
std::optional<Opening> ParseOpening(ConstBytes datagram) {
  if (datagram.size() < sizeof(Header)) return std::nullopt;
  const ConstBytes body = datagram.subspan(sizeof(Header));
  ConstBytes rest = body;
  const std::optional<std::string> name = TakeName(rest);
  if (!name || rest.size() < sizeof(Kind)) return std::nullopt;
  return Opening{Load<Header>(datagram), body.first(body.size() - rest.size()), *name,
                 Load<Kind>(rest).type, rest.subspan(sizeof(Kind))};
}

template <Record T>
std::string TextOf(const T& record) {
  return std::string(AsText(BytesOf(record)));
}

// Blanks fill up an ordinary name, but NULs fill up "*". A name over 16 bytes is cut by copy().
std::array<char, kNameSize> Padded(std::string_view name) {
  std::array<char, kNameSize> padded;
  padded.fill(name == kAnyName ? '\0' : ' ');
  name.copy(padded.data(), padded.size());
  return padded;
}

template <Record Data>
std::string Response(const Opening& request, uint16_t flags, uint32_t lifetime, const Data& data) {
  flags |= kResponse | kAuthoritative;
  return TextOf(Header{request.header.id, flags, 0, 1, 0, 0}) +
         std::string(AsText(request.encoded_name)) + TextOf(Kind{request.type, kInternet}) +
         TextOf(RecordTail{lifetime, sizeof data}) + TextOf(data);
}

}  // namespace

std::string PlainName(std::string_view name) {
  // The cut comes before the trim, so blanks that end up last are trimmed too. The explicit 2
  // keeps the NUL in the set, where a plain literal would end at it.
  return std::string(TrimRight(name.substr(0, kNameSize), std::string_view(" \0", 2)));
}

std::string EncodeName(std::string_view name) {
  // One character of value 32, the label's length, not its digits. Each byte then gives two
  // letters, high half first: 'A' is 41h and becomes "EB", a blank is 20h and becomes "CA".
  std::string encoded(1, kEncodedSize);
  for (uint8_t byte : Padded(name)) {
    encoded += static_cast<char>('A' + (byte >> 4));
    encoded += static_cast<char>('A' + (byte & 15));
  }
  return encoded + '\0';
}

std::optional<std::string> TakeName(ConstBytes& bytes) {
  size_t end = 1 + kEncodedSize;
  // At least 34 bytes are needed, so that bytes[end] below exists. On failure `bytes` is left as
  // it was.
  if (bytes.size() <= end || bytes[0] != kEncodedSize) return std::nullopt;
  std::string name;
  for (size_t i = 1; i < end; i += 2) {
    // Unsigned, so a character before 'A' wraps to a huge value and fails the same test as one
    // after 'P'.
    const unsigned high = bytes[i] - 'A', low = bytes[i + 1] - 'A';
    if (high > 15 || low > 15) return std::nullopt;
    name += static_cast<char>(high << 4 | low);
  }
  // Steps over the scope's labels up to the zero byte. A length above 63, such as a compression
  // pointer's C0h, is refused, and the check after each step keeps the next read inside the
  // datagram.
  while (bytes[end] != 0) {
    if (bytes[end] > kLongestLabel) return std::nullopt;
    end += 1 + bytes[end];
    if (end >= bytes.size()) return std::nullopt;
  }
  bytes = bytes.subspan(end + 1);
  return PlainName(name);
}

std::string NameQuery(uint16_t id, std::string_view name) {
  const bool status = name == kAnyName;
  const uint16_t flags = status ? kQuery : kQuery | kRecursionDesired;
  return TextOf(Header{id, flags, 1, 0, 0, 0}) + EncodeName(name) +
         TextOf(Kind{status ? kStatusType : kAddressType, kInternet});
}

std::optional<std::string> NameInResponse(ConstBytes datagram, uint16_t id) {
  const std::optional<Opening> response = ParseOpening(datagram);
  // The mask lets through only a response with opcode 0 and no error, so an objection to a
  // registration is not taken for an answer to the query.
  if (!response || response->header.id != id || response->header.answers == 0 ||
      (response->header.flags & (kResponse | kOpcodeMask | kErrorMask)) != kResponse) {
    return std::nullopt;
  }
  // An address response repeats the name that was asked for. A status response repeats "*", so the
  // name must come from its data, where the first one is used.
  if (response->type == kAddressType) return response->name;
  const auto status = Load<StatusData>(response->rest, sizeof(RecordTail));
  if (response->type != kStatusType || status.name_count == 0) return std::nullopt;
  return PlainName({status.name.data(), status.name.size()});
}

std::optional<std::string> AnswerForName(ConstBytes datagram, std::string_view name,
                                         uint32_t address) {
  const std::optional<Opening> request = ParseOpening(datagram);
  if (!request || request->header.questions == 0) return std::nullopt;
  // The response bit stays in, so a response matches neither operation below and is never
  // answered. Otherwise two holders could go on replying to each other.
  const uint16_t operation = request->header.flags & (kResponse | kOpcodeMask);

  if (request->type == kStatusType && operation == kQuery &&
      (request->name == name || request->name == kAnyName)) {
    return Response(*request, kQuery, 0, StatusData{1, Padded(name), kActiveName, {}});
  }
  if (request->type != kAddressType || request->name != name) return std::nullopt;
  const AddressData holder{0, address};
  if (operation == kQuery) return Response(*request, kRecursionDesired, kAddressLifetime, holder);
  if (operation != kRegistration) return std::nullopt;
  // With the bits that Response adds, the flags come to AD86h. The error code in the low four bits
  // is what makes this an objection.
  return Response(*request, kRegistration | kRecursionDesired | kRecursionAvailable | kNameIsActive,
                  0, holder);
}

}  // namespace netbios

// The link over IPX: a SAP query finds the server, and an SPX connection carries the packets.

#include "base/text.h"
#include "platform/ipx/spx_connection.h"
#include "platform/ipx/station.h"
#include "platform/net/requests.h"
#include "workstation/networks.h"

namespace workstation {
namespace {

// Each link is a station of its own, with this one connection.
constexpr uint16_t kConnectionId = 1;
// The most that destroying a link may take while its connection closes.
constexpr pc::Duration kFarewellTime = std::chrono::milliseconds(300);

// Open, Find and Call must run in this order: the connection sends through socket_, which Open
// sets, to server_, which Find sets. The callbacks hold `this`, so the object must stay where it
// was made.
class IpxLink : public PolledLink {
 public:
  IpxLink()
      : connection_(
            kConnectionId, /*watchdog=*/true,
            [this](const ipx::SpxHeader& header, ConstBytes data) {
              station_.IpxPacketSend(*socket_, server_, ipx::PacketType::kSpx, BytesOf(header),
                                     data);
            },
            [] {}) {}

  ~IpxLink() override {
    connection_.End();
    // Closing needs polling to go through, and after the destructor nobody would poll for this
    // link.
    net::PollUntil(kFarewellTime, [this] { return Gone(); });
  }

  bool Open() {
    socket_ = station_.IpxSocketOpen(
        ipx::Station::kDynamicSocket,
        [this](ConstBytes packet, const ipx::Target& sender) { Take(packet, sender); });
    return socket_.has_value();
  }

  // Returns the server's name.
  std::optional<std::string> Find(std::string_view name, pc::Duration limit) {
    std::optional<std::string> found;
    const auto on_answer = [&](ConstBytes data, const ipx::Target& sender) {
      const auto entry = ipx::ParseFaxServerResponse(data);
      // The query carries no name, so the choice is made here. The first match wins and later
      // answers are ignored; case does not count.
      if (found || !entry || !(name.empty() || EqualsNoCase(entry->name.view(), name))) return;
      found = entry->name.str();
      // The address comes from the answer's entry, but the immediate address is the one the answer
      // came from. Take later compares senders with it.
      server_ = {entry->address, sender.immediate};
    };
    const uint16_t socket = *station_.IpxSocketOpen(ipx::Station::kDynamicSocket, on_answer);
    const auto ask = [&] {
      for (net::Endpoint place : PlacesToLook(ipx::kUdpPort)) {
        station_.IpxPacketSend(socket, {{0, ipx::kEveryNode, ipx::kSapSocket}, place},
                               ipx::PacketType::kUnknown,
                               BytesOf(ipx::SapQuery{ipx::kNearestQuery, ipx::kFaxServerType}));
      }
    };
    net::AskUntil(limit, ask, [&] { return found.has_value(); });
    // on_answer refers to locals of this function, so its socket must be closed before they go.
    station_.IpxSocketClose(socket);
    return found;
  }

  bool Call(pc::Duration limit) {
    connection_.Call();
    // Gone() ends the wait early when the connection closes instead of opening.
    net::PollUntil(limit, [this] { return connection_.open() || Gone(); });
    return connection_.open();
  }

  bool Send(ConstBytes packet) override {
    const auto has_room = [this] { return connection_.backlog() < ipx::SpxConnection::kWindow; };
    // A full window holds the caller up for at most kLongestHoldUp; after that the packet is not
    // handed over and the result is false.
    return net::PollUntil(kLongestHoldUp, has_room) && connection_.Send(packet);
  }

 private:
  bool Gone() const override { return connection_.closed(); }

  void Take(ConstBytes packet, const ipx::Target& sender) {
    const auto header = Load<ipx::SpxHeader>(packet);
    // Drops what is too short for a header, comes from another sender than the server found, or is
    // meant for another connection.
    if (packet.size() < sizeof header || sender.immediate != server_.immediate ||
        header.destination_id != kConnectionId) {
      return;
    }
    connection_.Receive(header, packet.subspan(sizeof header));
    // One SPX packet may leave none or several to pick up, so this empties the connection into the
    // queue that Receive reads. Pop comes after Arrived, which still needs the data.
    for (; connection_.Peek(); connection_.Pop()) Arrived(connection_.Peek()->data());
  }

  ipx::Station station_{net::AnyOwnPort()};
  std::optional<uint16_t> socket_;
  ipx::Target server_{};
  // Declared last, so it is destroyed before the station, socket and address that its send
  // callback uses.
  ipx::SpxConnection connection_;
};

}  // namespace

Connected ConnectByIpx(std::string_view server_name, pc::Duration limit) {
  auto link = std::make_unique<IpxLink>();
  if (!link->Open()) return Failed(net::HostReason());
  // The search and the call each get the full limit, so with 5 seconds the two can take up to 10.
  // Returning early destroys the link.
  const std::optional<std::string> name = link->Find(server_name, limit);
  if (!name) return NotFound(server_name);
  if (!link->Call(limit)) return NotAccepted(*name);
  return {std::move(link), *name, ""};
}

}  // namespace workstation

// The link over NetBIOS: a name query finds the server, and a session carries the packets.

#include "platform/net/requests.h"
#include "platform/netbios/names.h"
#include "platform/netbios/session_stream.h"
#include "workstation/networks.h"

namespace workstation {
namespace {

constexpr uint16_t kQueryId = 1;  // each query has a socket of its own
constexpr std::string_view kCallingName = "WORKSTATION";

class NetBiosLink : public PolledLink {
 public:
  explicit NetBiosLink(net::Descriptor descriptor)
      : stream_(std::move(descriptor), [this] { Take(); }) {}

  bool Call(std::string_view name, pc::Duration limit) {
    stream_.Send(netbios::SessionType::kRequest,
                 AsBytes(netbios::EncodeName(name) + netbios::EncodeName(kCallingName)));
    net::PollUntil(limit, [this] { return accepted_ || Gone(); });
    return accepted_;
  }

  bool Send(ConstBytes packet) override {
    if (Gone()) return false;
    stream_.Send(netbios::SessionType::kMessage, packet);
    return net::PollUntil(kLongestHoldUp, [this] { return stream_.backlog() == 0; }) && !Gone();
  }

 private:
  bool Gone() const override { return broken_ || stream_.ended(); }

  void Take() {
    while (!broken_) {
      const std::optional<netbios::SessionPacket> packet = stream_.Peek();
      if (!packet) return;
      if (packet->type == netbios::SessionType::kAccepted && packet->data.empty()) {
        accepted_ = true;
      } else if (packet->type == netbios::SessionType::kMessage) {
        Arrived(packet->data);
      } else {
        broken_ = true;
      }
      stream_.Pop(*packet);
    }
    stream_.Pause(true);
  }

  netbios::SessionStream stream_;
  bool accepted_ = false, broken_ = false;
};

}  // namespace

Connected ConnectByNetBios(std::string_view server_name, pc::Duration limit) {
  std::optional<std::string> name;
  net::Endpoint server = net::OwnEndpoint(netbios::kSessionPort);
  net::UdpSocket socket([&](ConstBytes datagram, net::Endpoint sender) {
    if (name) return;
    name = netbios::NameInResponse(datagram, kQueryId);
    server.address = sender.address;
  });
  if (!socket.Bind(net::AnyOwnPort())) return Failed(net::HostReason());
  const std::string query =
      netbios::NameQuery(kQueryId, server_name.empty() ? netbios::kAnyName : server_name);
  const auto ask = [&] {
    for (net::Endpoint place : PlacesToLook(netbios::kNamePort)) socket.Send(place, AsBytes(query));
  };
  if (!net::AskUntil(limit, ask, [&] { return name.has_value(); })) return NotFound(server_name);

  net::Descriptor descriptor = net::Connect(server);
  if (!descriptor) return Failed(net::HostReason());
  auto link = std::make_unique<NetBiosLink>(std::move(descriptor));
  if (!link->Call(*name, limit)) return NotAccepted(*name);
  return {std::move(link), *name, ""};
}

}  // namespace workstation

// The link over VINES: a name query finds the server, and each packet is one datagram.

#include <array>

#include "platform/net/requests.h"
#include "platform/vines/socket.h"
#include "workstation/networks.h"

namespace workstation {
namespace {

using vines::UserHeader;

class VinesLink : public PolledLink {
 public:
  bool Open() { return socket_.Bind(net::AnyOwnPort()); }

  bool Find(std::string_view name, pc::Duration limit) {
    const std::vector<net::Endpoint> places = PlacesToLook(vines::kUdpPort);
    // A server answers only to its own name, so without one there is nothing to ask.
    if (name.empty()) {
      server_ = places.front();
      return true;
    }
    std::array<char, vines::kNameAnswerSize> query{};
    name.copy(query.data(), vines::kNameSize);
    const auto ask = [&] {
      for (net::Endpoint place : places) SendTo(place, UserHeader::kNameQuery, BytesOf(query));
    };
    return net::AskUntil(limit, ask, [this] { return server_.has_value(); });
  }

  bool Send(ConstBytes packet) override { return SendTo(*server_, UserHeader::kData, packet); }

 private:
  bool Gone() const override { return false; }

  bool SendTo(net::Endpoint to, uint16_t kind, ConstBytes data) {
    return vines::SendDatagram(socket_, to, {UserHeader::kSignature, kind, 0}, data);
  }

  void Take(ConstBytes datagram, net::Endpoint sender) {
    const auto header = Load<UserHeader>(datagram);
    if (datagram.size() < sizeof header || header.signature != UserHeader::kSignature) return;
    if (header.kind == UserHeader::kNameQuery && !server_) server_ = sender;
    if (header.kind == UserHeader::kData && sender == server_) {
      Arrived(datagram.subspan(sizeof header));
    }
  }

  net::UdpSocket socket_{[this](ConstBytes data, net::Endpoint sender) { Take(data, sender); }};
  std::optional<net::Endpoint> server_;
};

}  // namespace

Connected ConnectByVines(std::string_view server_name, pc::Duration limit) {
  auto link = std::make_unique<VinesLink>();
  if (!link->Open()) return Failed(net::HostReason());
  if (!link->Find(server_name, limit)) return NotFound(server_name);
  return {std::move(link), std::string(server_name), ""};
}

}  // namespace workstation

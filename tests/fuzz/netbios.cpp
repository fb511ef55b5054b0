// The NetBIOS name and session services, under the server's transport.

#include "platform/netbios/names.h"
#include "platform/netbios/session_stream.h"
#include "tests/fuzz/transport.h"

namespace fuzz {
namespace {

using namespace netbios;

constexpr uint16_t kQueryId = 7;

Network* network;

std::string Session(SessionType type, const std::string& data = "", int station = 0) {
  return Stream(Raw(type) + Byte(0) + Raw(be16(data.size())) + data, station);
}

std::string Call(std::string_view name, int station = 0) {
  return Session(SessionType::kRequest, EncodeName(name) + EncodeName("ME"), station);
}

}  // namespace

std::vector<std::string> SetUp() {
  network = new Network(kNamePort, kSessionPort);
  const std::string message = Session(SessionType::kMessage, "data");
  std::string flood = Call(kServerName);
  for (int n = 0; n < 9; ++n) flood += message;
  std::vector<std::string> seeds = {
      Call(kServerName) + message + Serve() + Session(SessionType::kKeepAlive) + message +
          Serve(kLogOut) + Wait(255),
      Call("OTHER") + Call(kServerName, 1) + Byte(kHangUp) + Byte(1),
      Call(kServerName) + Session(SessionType::kMessage, std::string(600, 'x')) + Serve(), flood};
  for (const std::string_view name : {std::string_view(kServerName), kAnyName}) {
    const std::string query = NameQuery(kQueryId, name);
    seeds.push_back(Datagram(query));
    seeds.push_back(Datagram(AnswerForName(AsBytes(query), kServerName, 1).value()));
  }
  return seeds;
}

void Run(std::string_view input) {
  network->Play(input);
  // Responses are read only while a query is out, so the first step's bytes are also tried as one.
  Script script(input);
  script.Word();
  NameInResponse(AsBytes(script.Field()), kQueryId);
}

}  // namespace fuzz

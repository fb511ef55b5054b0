// A transport with the test in the server's place, and bare sockets to talk to it byte by byte.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/net/socket.h"
#include "server/core/requests/results.h"
#include "server/transport/xp.h"
#include "tests/support/test_pc.h"
#include "workstation/link.h"

using namespace std::chrono_literals;

// What differs between the transports. Each test program defines it.
struct TransportFacts {
  workstation::Network network;
  uint16_t udp_port;
  bool has_connections;
  uint16_t port_in_use_code;
  std::string port_in_use_text;
  uint16_t no_table_code, no_buffer_code;  // when the request table or a buffer cannot be had
};
extern const TransportFacts kTransport;

// "0a ff" as two bytes.
std::string Hex(std::string_view digits);
std::string RandomBytes(size_t count);

// A bare socket. Waiting for it lets the transport run.
class Wire {
 public:
  static Wire Udp(int station = 0, uint16_t port = 0);
  static Wire Tcp(uint16_t server_port);
  static Wire TcpListener(uint16_t port);

  uint16_t port() const;
  // Returns whether the host took it all. A stream ignores the port.
  bool Send(std::string_view bytes, uint16_t server_port = 0);
  // Empty when nothing came.
  std::string Receive(pc::Duration limit = 10ms);
  bool ended() const { return ended_; }

 private:
  explicit Wire(int fd) : socket_(fd) {}
  net::Descriptor socket_;
  bool ended_ = false;
};

// The four bytes of a station's address.
std::string AddressBytes(int station = 0);
void NamePeer(int station);

class TransportTest : public testing::Test {
 protected:
  static constexpr char kName[] = "FAXHUB";

  TransportTest();
  ~TransportTest() override;

  void Start(uint16_t buffers = 30);
  // Starts it, expects that to fail, and returns what was printed.
  std::string FailToStart();
  // The code and detail in TALVEX.ERR.
  std::pair<int, int> RecordedFailure() const;
  // Runs the same transport in another process at station 1, until the test ends.
  void StartOtherServer(const std::string& name);

  std::unique_ptr<workstation::Link> Connect();
  // The next packet; null when none comes in time.
  RequestPacket* Next(pc::Duration limit = 10ms);
  // Whether a packet of this link reaches the server and comes back.
  bool Echoes(workstation::Link& link);
  // The test answers the link's login as the server would, with `result`. Whether it came back.
  bool LogsIn(workstation::Link& link, LoginResult result = LoginResult::kAccepted);
  // Lets tshark decode packets that the server sent from a standard port: a line of
  // comma-separated fields for each, and any complaint as the last.
  std::string Decode(const std::string& transport_option, const std::vector<std::string>& packets,
                     const std::vector<std::string>& fields);

  TestPc pc_;

 private:
  int other_server_ = 0;
};

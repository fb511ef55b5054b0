/*
 * Holds what the transport tests share: raw sockets, byte strings written in hex, a fixture that
 * starts and stops the server, and a way to have packets read by an outside analyser. Server and
 * test run in one process, so waiting means polling: Wire::Receive and Next both go through
 * net::PollUntil, which lets the server work until the result is there or the limit has passed.
 * The environment names the own address and the peers, and pc::Boot follows each change to it.
 * Tests that need a second server get it as a forked process at station 1.
 */
#include "tests/server/transport/transport_test.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <regex>

#include "base/format.h"
#include "base/text.h"
#include "platform/net/requests.h"
#include "platform/pc/host.h"

namespace {

// Adds no members, so it has the size and layout of a sockaddr_in and can be passed to the socket
// calls as one.
struct SocketAddress : sockaddr_in {
  SocketAddress(int station, uint16_t port)
      : sockaddr_in{AF_INET, htons(port), {inet_addr(LoopbackAddress(station).c_str())}, {}} {}
  sockaddr* get() { return reinterpret_cast<sockaddr*>(this); }
};

}  // namespace

std::string Hex(std::string_view digits) {
  std::string bytes;
  for (std::string_view group : Tokens(digits, " ")) {
    // Digits are taken in pairs within a group, so a group needs an even number of them; the
    // spaces just help the reader.
    for (size_t i = 0; i < group.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(std::string(group.substr(i, 2)), nullptr, 16));
    }
  }
  return bytes;
}

std::string RandomBytes(size_t count) {
  // Seeded by default and kept between calls: a run that makes the same calls in the same order
  // gets the same bytes.
  static std::minstd_rand random;
  std::string bytes(count, 0);
  for (char& byte : bytes) byte = static_cast<char>(random() >> 8);
  return bytes;
}

std::string AddressBytes(int station) {
  // inet_addr gives the address in network order, so its bytes can go into a packet as they lie in
  // memory.
  const in_addr_t address = inet_addr(LoopbackAddress(station).c_str());
  return std::string(AsText(BytesOf(address)));
}

void NamePeer(int station) {
  setenv("TALVEX_PEERS", LoopbackAddress(station).c_str(), 1);
  pc::Boot();
}

Wire Wire::Udp(int station, uint16_t port) {
  Wire wire(socket(AF_INET, SOCK_DGRAM, 0));
  EXPECT_EQ(bind(wire.socket_.get(), SocketAddress(station, port).get(), sizeof(sockaddr_in)), 0);
  return wire;
}

Wire Wire::Tcp(uint16_t server_port) {
  Wire wire(socket(AF_INET, SOCK_STREAM, 0));
  // The small receive buffer makes a peer that does not read fill up soon, and TCP_NODELAY sends
  // single bytes at once instead of collecting them. The buffer size is set before connecting, as
  // the window is negotiated then.
  const int on = 1, room = 16 << 10;
  setsockopt(wire.socket_.get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  setsockopt(wire.socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The kernel completes the connection for a listening socket by itself, so this does not wait
  // for the server to poll.
  EXPECT_EQ(connect(wire.socket_.get(), SocketAddress(0, server_port).get(), sizeof(sockaddr_in)),
            0);
  return wire;
}

Wire Wire::TcpListener(uint16_t port) {
  Wire wire(socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(bind(wire.socket_.get(), SocketAddress(0, port).get(), sizeof(sockaddr_in)), 0);
  EXPECT_EQ(listen(wire.socket_.get(), 1), 0);
  return wire;
}

uint16_t Wire::port() const {
  SocketAddress address(0, 0);
  socklen_t size = sizeof(sockaddr_in);
  getsockname(socket_.get(), address.get(), &size);
  return ntohs(address.sin_port);
}

bool Wire::Send(std::string_view bytes, uint16_t server_port) {
  // True means that all the bytes were taken. A full socket fails or takes a part instead of
  // blocking, which would stop the server too, and a closed one raises no SIGPIPE. On a connected
  // TCP socket Linux ignores the address.
  return sendto(socket_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                SocketAddress(0, server_port).get(), sizeof(sockaddr_in)) == std::ssize(bytes);
}

std::string Wire::Receive(pc::Duration limit) {
  std::string bytes(4096, 0);
  ssize_t size = -1;
  // Does nothing when the socket has data; it is there so that the polling below wakes up for it.
  const pc::Watch wake(socket_.get(), [] {});
  net::PollUntil(limit, [&] {
    size = recv(socket_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
    return size >= 0;
  });
  // Silence and the end of a stream both return an empty string; ended_ tells them apart, as recv
  // gives 0 just for the end or an empty datagram. It is set anew by each call.
  ended_ = size == 0;
  bytes.resize(std::max<ssize_t>(size, 0));
  return bytes;
}

TransportTest::TransportTest() { pc::UseVirtualClock({1994, 5, 17}, {9, 0, 0}); }

TransportTest::~TransportTest() {
  XP_Shutdown();
  if (other_server_) {
    // The child loops for ever, so it is killed and then waited for, which leaves no zombie.
    kill(other_server_, SIGKILL);
    waitpid(other_server_, nullptr, 0);
  }
}

void TransportTest::Start(uint16_t buffers) { ASSERT_TRUE(XP_Init(kName, buffers)); }

std::string TransportTest::FailToStart() {
  testing::internal::CaptureStdout();
  const bool started = XP_Init(kName, 30);
  // Fetched before the check below, so that a failure message from that check is not captured as
  // well.
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(started);
  return printed;
}

std::pair<int, int> TransportTest::RecordedFailure() const {
  const std::string record = pc_.Read("TALVEX.ERR");
  // Two 16-bit numbers, low byte first, at offsets 9 and 11 of the record.
  return {Load<le16>(AsBytes(record), 9), Load<le16>(AsBytes(record), 11)};
}

void TransportTest::StartOtherServer(const std::string& name) {
  // Two processes cannot share a virtual clock, so both run on the host's from here on.
  pc::UseHostClock();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  other_server_ = fork();
  if (other_server_ == 0) {
    // The kernel kills the child if the test dies before its destructor can.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("TALVEX_ADDRESS", LoopbackAddress(1).c_str(), 1);
    pc::Boot();
    // The byte tells the parent that the server is up. _exit keeps a failed child from running the
    // test program's own exit code.
    if (!XP_Init(name, 10) || write(ready[1], "!", 1) != 1) _exit(1);
    for (;;) pc::Poll(1s);
  }
  // With the parent's copy of the write end closed, a child that fails makes the read return 0
  // instead of waiting for ever.
  close(ready[1]);
  char mark;
  EXPECT_EQ(read(ready[0], &mark, 1), 1);
  close(ready[0]);
}

std::unique_ptr<workstation::Link> TransportTest::Connect() {
  workstation::Connected connected = workstation::Connect(kTransport.network, kName);
  EXPECT_EQ(connected.error, "");
  return std::move(connected.link);
}

RequestPacket* TransportTest::Next(pc::Duration limit) {
  RequestPacket* packet = nullptr;
  net::PollUntil(limit, [&] { return (packet = XP_Receive()) != nullptr; });
  return packet;
}

bool TransportTest::Echoes(workstation::Link& link) {
  const std::string sent = RandomBytes(40);
  // Next takes whichever request is first, so no other may be waiting when this is called.
  RequestPacket* packet = link.Send(AsBytes(sent)) ? Next() : nullptr;
  if (!packet) return false;
  XP_Report(*packet, sent.size());
  const auto reply = link.Receive(10ms);
  return reply && AsText(*reply) == sent;
}

bool TransportTest::LogsIn(workstation::Link& link, LoginResult result) {
  RequestPacket login{};
  login.packet_class = PacketClass::kLogin;
  RequestPacket* packet = link.Send(BytesOf(login)) ? Next() : nullptr;
  if (!packet) return false;
  packet->ax = static_cast<uint16_t>(result);
  XP_Report(*packet, kThroughDx);
  // Reports that a reply came, whatever the result it carries.
  return link.Receive(10ms).has_value();
}

std::string TransportTest::Decode(const std::string& transport_option,
                                  const std::vector<std::string>& packets,
                                  const std::vector<std::string>& fields) {
  std::string dump;
  for (const std::string& packet : packets) {
    dump += "000000";
    // Each packet starts again at offset 000000, which is how text2pcap tells packets apart. The
    // bytes are unsigned, so that ffh is written as ff and not sign-extended.
    for (uint8_t byte : packet) dump += Format(" %02x", byte);
    dump += '\n';
  }
  const std::string path = pc_.root() / "packets.txt";
  WriteHostFile(path, dump);
  std::string command = "text2pcap -q " + transport_option + " '" + path +
                        "' - 2>/dev/null | tshark -n -r - -T fields -E separator=,";
  for (const std::string& field : fields) command += " -e " + field;
  // The analyser's own complaints form one more column, so a clean packet's line ends in a comma
  // and an unexpected complaint fails the comparison.
  std::string decoded = RunCommand(command + " -e _ws.expert.message 2>/dev/null").output;
  // Versions differ in how they write a flag.
  decoded = std::regex_replace(decoded, std::regex("True"), "1");
  return std::regex_replace(decoded, std::regex("False"), "0");
}

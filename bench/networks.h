// The built servers on their three networks, and the bare sockets that they are held against.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>

#include "tests/support/test_pc.h"
#include "workstation/client.h"

namespace bench {

struct Server {
  const char* name;
  const char* program;
  workstation::Network network;
  int socket_type;
};
inline constexpr Server kSpx{"SPX", "ZOR_IPX", workstation::Network::kIpx, SOCK_DGRAM};
inline constexpr Server kNetBios{"NetBIOS", "ZOR_NB", workstation::Network::kNetBios, SOCK_STREAM};
inline constexpr Server kVines{"VINES", "ZOR_BAN", workstation::Network::kVines, SOCK_DGRAM};

// A user who is logged in to the server on this PC.
class Station : public workstation::Client {
 public:
  Station(const Server& server, const std::string& user);

  // The least of calls.
  bool Answered() { return Mailbox() != 0; }

 private:
  explicit Station(std::unique_ptr<workstation::Link> link)
      : Client(*link), link_(std::move(link)) {}

  std::unique_ptr<workstation::Link> link_;
};

inline constexpr int kCalls = 20'000;
inline constexpr int kUploads = 5;
inline constexpr size_t kUploadSize = 10 << 20;

class BarePeer;

// A blocking socket of this type, with a process at its far end that answers each packet as a
// server would answer the least of calls.
class BareEcho {
 public:
  explicit BareEcho(int socket_type);
  ~BareEcho();

  void operator()() const;  // one round trip

 private:
  std::unique_ptr<BarePeer> peer_;
};

// The same, whose far end writes the data of each 512-byte packet into a file.
class BareUpload {
 public:
  explicit BareUpload(int socket_type);
  ~BareUpload();

  void operator()() const;  // the whole upload, until the far end has written it

 private:
  TestPc pc_;
  size_t window_;
  std::unique_ptr<BarePeer> peer_;
};

// The median of that many round trips, in seconds.
double BareEchoSeconds(int socket_type);

}  // namespace bench

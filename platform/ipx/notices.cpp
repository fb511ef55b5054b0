/*
 * Appends each notice as one line to a file in the PC's directory, and keeps the station's notice
 * mode in a variable that lasts as long as the process.
 */
#include "platform/ipx/notices.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/text.h"
#include "platform/net/socket.h"
#include "platform/pc/faults.h"
#include "platform/pc/host.h"

namespace ipx {
namespace {

uint8_t broadcast_mode = 0;

}  // namespace

bool NetBroadcastSend(std::string_view user, std::string_view text) {
  const std::string path = pc::Host().directory + "/NOTICES";
  if (pc::FaultAt(pc::FileOp::kWrite, path) != pc::Fault::kNone) return false;
  // O_APPEND puts each line at the current end of the file, even when several processes write to
  // it.
  const net::Descriptor file(open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR));
  // A caller's CSID or a user's name could otherwise forge a notice of its own.
  const std::string line = WithoutControls(user) + '\t' + WithoutControls(text) + '\n';
  // A partly written line counts as a failure.
  return file && write(file.get(), line.data(), line.size()) == std::ssize(line);
}

uint8_t NetBroadcastModeGet() { return broadcast_mode; }

uint8_t NetBroadcastModeSet(uint8_t mode) {
  if (mode > kHoldAllNotices) return kNoSuchMode;
  broadcast_mode = mode;
  return 0;
}

}  // namespace ipx

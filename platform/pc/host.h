// The host behind the PC: the TALVEX_* environment, the switching on, and the signals.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct HostSettings {
  std::string directory;                  // TALVEX_PC, absolute
  uint32_t address = 0;                   // TALVEX_ADDRESS, in host byte order
  uint16_t port_base = 0;                 // TALVEX_PORT_BASE
  std::vector<uint32_t> peers;            // TALVEX_PEERS, in host byte order
  std::string line;                       // TALVEX_LINE, absolute
  std::vector<std::string> numbers;       // TALVEX_NUMBERS, board 1 first
  std::chrono::milliseconds page_time{};  // TALVEX_PAGE_MS
};

// Reads the environment. A value that cannot be used ends the program with a message.
HostSettings ReadHostSettings();

// Switches the PC on: reads the environment, closes every handle, chooses the current directory.
// A program calls this first; a test calls it again for each new PC.
void Boot();
// For a station that only uses the network: it needs no PC directory.
void BootWithoutDrives();

// The settings that Boot() read.
const HostSettings& Host();

// From now on SIGTERM and SIGHUP only end the poll's sleep and set StopRequested(), and Ctrl-C
// (SIGINT) goes to `on_break`.
void CatchSignals(void (*on_break)());
void ReleaseSignals();
bool StopRequested();
// The name of the signal that asked for the stop ("SIGTERM", "SIGHUP"); empty before one has.
std::string_view StopSignal();

// A variable of the PC's environment, which is the host's.
std::optional<std::string> GetEnv(const std::string& name);

}  // namespace pc

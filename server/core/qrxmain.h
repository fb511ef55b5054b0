// The main loop: the order of one turn, the clock tick, and the way to a shut-down.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/pc/keyboard.h"

enum Shutdown : uint8_t {
  kRunning = 0,
  kShuttingDown = 1,  // running work finishes, nothing new starts
  kStopNow = 2,
};
inline Shutdown ShutdownState = kRunning;

// The automatic shut-down, and its ServerTime.
inline bool ShutArmed = false;
inline uint32_t ShutTime = 0;

inline kbd::Key RemoteKey = 0;  // a console key that a workstation sent

inline uint16_t IdleCount = 0;    // console redraws since the last served packet
inline uint16_t PacketCount = 0;  // packets served since the console last showed the figure

// One turn. When it found nothing to do, it ends by sleeping until there may be something.
void MainLoopTurn();
void ClockTick();

// Passes the waiting key, or else a workstation's, to the console, and heeds a signal to stop.
// Returns whether there was any.
bool ServeKeys();
// Moves ShutdownState on by one, as Esc and Y at the console do.
void AdvanceShutdown();
// Sleeps until a packet, a key or the next second of the clock.
void SleepUntilDue();

// What comes before the first turn, and after the last.
void StartServer(std::span<const std::string> arguments);
void StopServer();

// Start-up and shut-down, each in its one order.
#pragma once

#include <span>
#include <string>

// Returns only when the server is running. A step that fails records why and ends the program.
void ServerStartup(std::span<const std::string> arguments);
void ServerShutdown();

// How far start-up has come, for a stop that must undo no more than was done.
enum class Stage { kBeginning, kEventsRestored, kBoardsStarted, kTransportStarted };
inline Stage StartupReached = Stage::kBeginning;

// The sizes that the server is built for, and the numbers by which it names things.
#pragma once

#include <cstdint>

using EventId = uint16_t;  // 1..kMaxEvent; 0 is none
inline constexpr int kEventSlots = 2048;
inline constexpr EventId kMaxEvent = kEventSlots - 1;

using MailboxId = uint16_t;  // users are 1..kMaxUsers; 0 is none
inline constexpr int kMaxUsers = 8000;
inline constexpr MailboxId kServerMailbox = 8001;
inline constexpr MailboxId kPublicMailbox = 8002;
inline constexpr MailboxId kScratchMailbox = 8003;

inline constexpr int kMaxSessions = 25;  // slots 1..25
// Handles are tagged with the session slot that owns them, or with this.
inline constexpr uint8_t kServerTag = 255;

inline constexpr int kMaxBoards = 32;  // boards 1..32
inline constexpr int kMaxAttachments = 998;
inline constexpr int kMaxPages = 998;  // of one attachment

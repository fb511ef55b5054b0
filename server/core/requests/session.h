// The table of workstation sessions, and the rights that their users hold.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "server/core/server_limits.h"

// Rights. The lowest two choose whose events a user sees besides their own and the public ones.
inline constexpr uint16_t kRightSeeServer = 0x0001;
inline constexpr uint16_t kRightSeeAll = 0x0002;
inline constexpr uint16_t kRightManageOthers = 0x0004;  // delete, cancel, move their events
inline constexpr uint16_t kRightEmptyQueues = 0x0008;
inline constexpr uint16_t kRightSupervisor = 0x0010;
inline constexpr uint16_t kRightAbortAny = 0x0020;
inline constexpr uint16_t kRightEditPhoneBook = 0x0040;
inline constexpr uint16_t kRightRushJobs = 0x0080;        // keep a send time in the past
inline constexpr uint16_t kRightPrivateLibrary = 0x0100;  // key dlp
inline constexpr uint16_t kRightNoPageLimit = 0x0200;

enum Queue : uint8_t { kTaskQueue = 0, kReceiveQueue = 1, kLogQueue = 2 };
inline constexpr int kQueueCount = 3;

inline constexpr uint8_t kNoFindYet = 2;        // in FindDir
inline constexpr uint8_t kWksVersion31 = 0x31;  // in WksVersion

struct SessionRec {
  std::array<uint16_t, kQueueCount> FindPos;  // in QueueIndex
  std::array<uint16_t, kQueueCount> FindFilter;
  std::array<uint8_t, kQueueCount> FindDir;  // 0 is oldest first
  uint8_t LastFunc;
  uint16_t UploadCount;  // files uploaded into UploadEvent
  EventId UploadEvent;
  MailboxId Mailbox;  // 0 while the slot is free
  uint32_t OutBoard;  // bit n - 1: may send on board n
  uint32_t InBoard;   // bit n - 1: sees what board n received
  uint16_t Rights;
  EventId BoardEvent;  // an event of this mailbox that is being sent
  uint8_t BoardNo;
  uint8_t WksVersion;  // major << 4 | minor
  uint16_t Packets;
  uint32_t LastActivity;
  uint16_t WatchdogSecs;
  uint16_t WatchdogGrace;
  uint16_t Connection;  // XP_Session of the login
  uint64_t Sender;      // XP_Sender of the login: nobody else may speak for this slot
};

// Slots 1..kMaxSessions; from AllocCoreTables.
inline std::span<SessionRec> Sessions;
inline uint16_t OpenSessions = 0;

inline uint64_t SenderBeingServed = 0;  // XP_Sender while a packet is served, else 0

inline uint8_t SlotOf(const SessionRec& session) { return &session - Sessions.data(); }

// The mailbox that holds each of the claims by which workstations keep out of one another's way.
// A claim ends with its session.
inline std::array<MailboxId, 128> ClaimTable{};

// Whether the session may open one more file. No workstation gets all the handles, and together
// they leave the server enough for its own work.
bool MayOpenAnotherFile(const SessionRec& session);

// Forgets the session's finds and its upload.
void InitSessionState(SessionRec& session);

// Gives back what the session owns, or with kServerTag the server's own handles. The user stays
// logged in.
void ReleaseSession(uint8_t slot);
// Releases the session and frees its slot. The connection is left alone.
void EndSession(uint8_t slot);
// Ends the session and its connection, unless that one is waiting for an answer.
void DropSession(uint8_t slot);

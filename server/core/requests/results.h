// The result words that workstations get in AX.
#pragma once

#include <cstdint>

using Result = uint16_t;

inline constexpr Result kDone = 0;

inline constexpr Result kDiskFull = 0xFFFF;  // at the opening of an upload
inline constexpr Result kDenied = 0xFEFB;
inline constexpr Result kEventInUse = 0xFEE0;  // its control file is open
inline constexpr Result kNotServed = 0xFE00;   // also the answer to a dead session
inline constexpr Result kBadFunction = 0xFDFF;
inline constexpr Result kNoSuchEvent = 0xFDFE;  // or user, or status
inline constexpr Result kNoFindFirst = 0xFDFD;
inline constexpr Result kNoMoreEvents = 0xFDFC;
inline constexpr Result kBadQueue = 0xFDF9;
inline constexpr Result kBadControlFile = 0xFDF8;
inline constexpr Result kMessageNotASend = 0xFD80;
inline constexpr Result kFileNotFound = 0xFCFE;
inline constexpr Result kBadSetting = 0xFA00;

// The phone book
inline constexpr Result kNoBrowseFree = 0xF9FF;
inline constexpr Result kDuplicateEntry = 0xF9FE;
inline constexpr Result kTableFailure = 0xF9FD;
inline constexpr Result kBadSelector = 0xF9FC;
inline constexpr Result kEntryNotFound = 0xF9FB;
inline constexpr Result kEntryNotAllowed = 0xF9FA;
inline constexpr Result kNoMoreEntries = 0xF9F9;
inline constexpr Result kGroupsNeedRight = 0xF9F8;
inline constexpr Result kNotAGroup = 0xF9F3;
inline constexpr Result kNotAMember = 0xF9F2;
inline constexpr Result kNoEntryToUpdate = 0xF9E4;

// Users
inline constexpr Result kTooManyUsers = 0xF9F7;
inline constexpr Result kUserNotWritten = 0xF9F6;
inline constexpr Result kNameMissing = 0xF9E3;  // or a phone-book entry's number
inline constexpr Result kNotLoggedIn = 0xF9E2;
inline constexpr Result kNoSuchUser = 0xF9E1;

// Events
inline constexpr Result kAlreadyPrinting = 0xF9F5;
inline constexpr Result kNoPrinter = 0xF9F4;
inline constexpr Result kNoDiskSpace = 0xF9F0;
inline constexpr Result kNotWaiting = 0xF9E6;
inline constexpr Result kEventOnBoard = 0xF9E5;

// Billing codes
inline constexpr Result kBadBillingCode = 0xF9EC;
inline constexpr Result kBadBillingUser = 0xF9EA;
inline constexpr Result kBadBillingClient = 0xF9E9;
inline constexpr Result kBadBillingMatter = 0xF9E8;

// The answer to a login.
enum class LoginResult : uint16_t {
  kAccepted = 0,
  kAcceptedClockOff = 2,
  kUserInUse = 3,
  kServerFull = 4,
  kOutOfResources = 5,
  kClockDiscrepancy = 6,
  kNotAllowed = 7,
  kVersionDiscrepancy = 8,
  kNotRegistered = 10,
  kWrongPassword = 11,
  kNoTransportSession = 12,
  kShuttingDown = 14,
};

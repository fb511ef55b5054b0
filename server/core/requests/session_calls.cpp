#include <algorithm>
#include <array>

#include "platform/pc/video.h"
#include "server/core/config/server_config.h"
#include "server/core/events/queue_index.h"
#include "server/core/log.h"
#include "server/core/program.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/access.h"
#include "server/core/requests/cas_calls.h"
#include "server/core/requests/upload.h"

namespace {

// ---- The session's state

SessionState SaveState(const SessionRec& session) {
  SessionState state{};
  std::ranges::copy(session.FindPos, state.find_position.begin());
  std::ranges::copy(session.FindFilter, state.find_filter.begin());
  state.find_direction = session.FindDir;
  state.last_function = session.LastFunc;
  state.upload_count = session.UploadCount;
  state.upload_event = session.UploadEvent;
  return state;
}

void RestoreState(SessionRec& session, const SessionState& state) {
  for (int queue = 0; queue < kQueueCount; ++queue) {
    // The index may have shrunk since. Just past its end, a find can still go backwards.
    session.FindPos[queue] = std::min<int>(state.find_position[queue], QueueCount + 1);
    session.FindFilter[queue] = state.find_filter[queue];
  }
  session.FindDir = state.find_direction;
  session.LastFunc = state.last_function;
  RestoreUpload(session, state.upload_event, state.upload_count);
}

// ---- The watchdog

uint16_t ClampWatchdog(uint16_t seconds) {
  constexpr uint16_t kLongest = 3600;
  return seconds == 0 ? 0 : std::clamp(seconds, Program.min_watchdog_secs, kLongest);
}

Result ServeWatchdogSettings(SessionRec& session, RequestPacket& packet) {
  enum : uint8_t { kGetOwn = 0, kSetOwn = 1, kGetServers = 2, kSetServers = 3 };
  const uint8_t selector = packet.cx.low;
  if (selector > kSetServers) return kBadFunction;
  uint16_t& seconds = selector <= kSetOwn ? session.WatchdogSecs : Config.dog;
  uint16_t& grace = selector <= kSetOwn ? session.WatchdogGrace : Config.dod;

  if (selector == kGetOwn || selector == kGetServers) {
    packet.dx = seconds;
    packet.bx = grace;
    return kDone;
  }
  if (selector == kSetOwn ? Config.dog == 0 : !IsSupervisor(session)) return kDenied;
  seconds = ClampWatchdog(packet.dx);
  grace = packet.bx;
  return kDone;
}

// ---- The console

// `code` is as the BIOS gives it: the character, or 0 below the scan code.
// Keys reach the operator's console, where they can stop the server: a supervisor's to type.
Result TypeAtConsole(const SessionRec& session, Register code) {
  if (!IsSupervisor(session) || !(Config.rem & kRemSendKeys)) return kDenied;
  if (code.low == kbd::kEsc && !(Config.rem & kRemSendEsc)) return kDenied;
  if (code != 0) RemoteKey = code.low != 0 ? code.low : kbd::kExtended + code.high;
  return kDone;
}

Reply ReadScreen(RequestPacket& packet) {
  if (!(Config.rem & kRemSeeScreen)) return {kDenied, kThroughDx};
  const auto screen = std::as_bytes(video::Memory());
  const size_t start = std::min<size_t>(packet.bx, screen.size());
  const size_t count = std::min(packet.cx.high * sizeof(video::Cell), screen.size() - start);
  std::ranges::copy(screen.subspan(start, count),
                    std::as_writable_bytes(Bytes(packet.data)).begin());
  packet.cx = static_cast<uint16_t>(count);
  return {kDone, WithData(count)};
}

Result LogText(const RequestPacket& packet) {
  const auto text = DataText(packet);
  if (!text) return kBadFunction;
  LogMessage(*text, "remote console text");
  return kDone;
}

}  // namespace

Reply WhoAmI(SessionRec& session, RequestPacket& packet) {
  packet.bx = session.Mailbox;
  packet.cx = session.Rights;
  packet.dx = SlotOf(session);
  return {kDone, kThroughDx};
}

Reply TakeClaim(SessionRec& session, RequestPacket& packet) {
  if (packet.bx >= ClaimTable.size()) return kBadFunction;
  MailboxId& holder = ClaimTable[packet.bx];
  if (holder != 0 && holder != session.Mailbox) return holder;
  holder = session.Mailbox;
  return kDone;
}

Reply RecordExchange(SessionRec& session, RequestPacket& packet) {
  enum : uint8_t { kSize = 0, kSave = 1, kRestore = 2, kSwap = 3, kReset = 4, kFunctions = 5 };
  constexpr uint16_t kNoLimit = 0x7FFF;
  constexpr std::array kFunctionsWithState = {Cas::kFindFirst, Cas::kFindNext, Cas::kFindFirstInfo,
                                              Cas::kFindNextInfo, Cas::kEventInfo};
  const SessionState before = SaveState(session);
  switch (packet.cx.low) {
    case kSize:
      packet.bx = sizeof(SessionState);
      packet.cx = packet.dx = kNoLimit;
      return {kDone, kThroughDx};
    case kSave:
      return ReplyWith(packet, before);
    case kRestore:
      RestoreState(session, Load<SessionState>(packet.data));
      return kDone;
    case kSwap:
      RestoreState(session, Load<SessionState>(packet.data));
      return ReplyWith(packet, before);
    case kReset:
      InitSessionState(session);
      return kDone;
    case kFunctions:
      Store(packet.data, 0, kFunctionsWithState);
      packet.cx = kFunctionsWithState.size();
      return {kDone, WithData(sizeof(SessionState))};
    default:
      return kBadFunction;
  }
}

Reply WatchdogSettings(SessionRec& session, RequestPacket& packet) {
  return {ServeWatchdogSettings(session, packet), kThroughDx};
}

Reply RemoteConsole(SessionRec& session, RequestPacket& packet) {
  enum : uint8_t { kDescribe = 0, kKey = 1, kScreen = 2, kLog = 3 };
  switch (packet.cx.low) {
    case kDescribe:
      packet.bx = video::Rows();
      packet.cx = video::kColumns;
      packet.dx = sizeof(video::Cell);
      return {Config.rem, kThroughDx};
    case kKey:
      return {TypeAtConsole(session, packet.bx), kThroughDx};
    case kScreen:
      return ReadScreen(packet);
    case kLog:
      return {LogText(packet), kThroughDx};
    default:
      return {kDone, kThroughDx};
  }
}

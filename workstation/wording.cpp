#include "workstation/wording.h"

#include <algorithm>
#include <utility>

#include "base/dos_time.h"
#include "base/format.h"

namespace workstation {
namespace {

constexpr std::pair<LoginResult, const char*> kLoginRefusals[] = {
    {LoginResult::kUserInUse, "the user is logged in already; --take-over ends that session"},
    {LoginResult::kServerFull, "the server is full"},
    {LoginResult::kNoTransportSession, "the server is full"},
    {LoginResult::kNotAllowed, "the user may not log in"},
    {LoginResult::kNotRegistered, "the user is not registered"},
    {LoginResult::kWrongPassword, "wrong password"},
    {LoginResult::kShuttingDown, "the server is shutting down"},
};

constexpr std::pair<Result, const char*> kCommitRefusals[] = {
    {kNotServed, "the server does not take it"},
    {kDiskFull, "the server's disk is full"},
    {kNoDiskSpace, "the server could not save it"},
    {kBadBillingCode, "bad billing codes"},
    {kBadBillingUser, "bad user code"},
    {kBadBillingClient, "bad client code"},
    {kBadBillingMatter, "bad matter code"},
};

constexpr std::pair<int16_t, const char*> kStatuses[] = {
    {kStatusCompleted, "sent"},
    {kStatusWaiting, "waiting"},
    {kStatusAborted, "failed: aborted"},
    {kStatusCancelled, "failed: cancelled"},
    {kStatusNoSuchAddressee, "failed: no such user"},
    {kStatusConversionFailed, "failed: an attachment did not convert"},
    {kStatusTooManyPages, "failed: too many pages"},
    {kStatusFileMissing, "failed: a file is missing"},
};

template <typename Key, size_t N>
std::string LookUp(const std::pair<Key, const char*> (&table)[N], Key key, std::string otherwise) {
  const auto row = std::ranges::find(table, key, &std::pair<Key, const char*>::first);
  return row != std::end(table) ? row->second : otherwise;
}

// A caller chooses its own identification, and must not be able to steer the terminal with it.
std::string Printable(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c < ' ' || c > '~'; }, '?');
  return text;
}

}  // namespace

std::string RefusalText(LoginResult result) {
  return LookUp(kLoginRefusals, result, Format("code %d", static_cast<int>(result)));
}

std::string RefusalText(Result result) {
  return LookUp(kCommitRefusals, result, Format("code %04Xh", result));
}

std::string StatusText(int16_t status) {
  return LookUp(kStatuses, status, Format("%sstatus %d", status < 0 ? "failed: " : "", status));
}

std::string ListLine(EventId e, const ControlFile& header) {
  const bool received = header.event_type == CasEventType::kReceive;
  const std::string party = received ? header.remote_csid.str() : header.destination.str();
  const std::string status =
      received && header.status == kStatusCompleted ? "received" : StatusText(header.status);
  const DosDate date = UnpackDate(header.date);
  const DosTime time = UnpackTime(header.time);
  return Format("%5u  %04u-%02u-%02u %02u:%02u  %5u  %-20s  %s", e, date.year, date.month, date.day,
                time.hour, time.minute, header.total_pages.get(), Printable(party).c_str(),
                status.c_str());
}

}  // namespace workstation

/*
 * Decides whether a destination and its billing text are acceptable. CheckSend takes them from a
 * control file's header and CheckDestination from a packet, and both end in CheckBilling. There
 * the first refusal wins; kDone counts as false, which is what lets each step return early.
 */
#include "server/core/requests/destination.h"

#include <algorithm>

#include "base/text.h"
#include "server/core/config/server_config.h"
#include "server/core/files/file_layer.h"
#include "server/core/requests/protocol.h"
#include "server/userdb/billing.h"

namespace {

// Each entry of kTagPrefixes must have this length, since SkipTagPrefixes removes this many
// characters whichever one matched.
constexpr size_t kTagPrefixLength = 3;
constexpr std::string_view kTagPrefixes[] = {"VB2", "HM2", "QX2", "ZOR", "JT2"};

// Total failure is compared as a whole value before the single bits are tested. With several bits
// set the user is reported before the client, and the client before the matter.
Result TrsVerdict(int faults) {
  if (faults == 0) return kDone;
  if (faults == kTrsFailure) return kBadBillingCode;
  if (faults & kTrsBadUser) return kBadBillingUser;
  if (faults & kTrsBadClient) return kBadBillingClient;
  return faults & kTrsBadMatter ? kBadBillingMatter : kBadBillingCode;
}

Result PsgVerdict(PsgResult result) {
  switch (result) {
    case PsgResult::kValid:
      return kDone;
    case PsgResult::kFirstMismatch:
      return kBadBillingUser;
    case PsgResult::kSecondMismatch:
      return kBadBillingMatter;
    default:
      return kBadBillingCode;
  }
}

}  // namespace

// Prefixes may be stacked and their case is ignored: "VB2hm2123" becomes "123".
std::string_view SkipTagPrefixes(std::string_view tag) {
  const auto begins = [&tag](std::string_view prefix) { return StartsWithNoCase(tag, prefix); };
  while (std::ranges::any_of(kTagPrefixes, begins)) tag.remove_prefix(kTagPrefixLength);
  return tag;
}

Result CheckBilling(std::string_view destination, std::string_view tag) {
  // Without its closing brace a destination is dialled like any number, so it is checked too.
  if (NamesMailbox(destination) || BillingFailed) return kDone;
  const std::string_view text = SkipTagPrefixes(tag);
  if (Config.trs) {
    if (const Result refusal = TrsVerdict(CheckTrsBilling(text))) return refusal;
  }
  if (Config.psg) {
    if (const Result refusal = PsgVerdict(CheckPsgBilling(text))) return refusal;
  }
  // Runs even with both modules off: with `mbl` at 4, "123" is refused.
  return text.size() < Config.mbl ? kBadBillingCode : kDone;
}

Result CheckSend(const ControlFile& header) {
  const std::string_view destination = header.destination.view();
  if (NamesMailbox(destination) && header.event_type != CasEventType::kSend) {
    return kMessageNotASend;
  }
  return CheckBilling(destination, header.tag.view());
}

Result CheckDestination(const RequestPacket& packet) {
  const auto check = Load<DestinationCheck>(packet.data);
  if (!CheckDiskSpace(check.bytes_needed)) return kNoDiskSpace;
  // Both texts come from the workstation, so their ends are checked before they are viewed.
  if (!check.destination.terminated() || !check.tag.terminated()) return kBadControlFile;
  return CheckBilling(check.destination.view(), check.tag.view());
}

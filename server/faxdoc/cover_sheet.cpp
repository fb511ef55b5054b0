#include "server/faxdoc/cover_sheet.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfax/records.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/critical_error.h"
#include "server/core/engines.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/cover_images.h"
#include "server/faxdoc/cover_variables.h"
#include "server/faxdoc/print/printer_port.h"

namespace {

constexpr char kCoverTemplate[] = "TALVEX.COV";
constexpr char kSummaryTemplate[] = "TALVEX.SST";

constexpr int kItemsPerStep = 128;  // characters, variables and includes
constexpr size_t kShortestMessage = 2;
constexpr uint32_t kLongestMessage = 0xFFFF;
constexpr size_t kLongestImageName = 223;

// The board driver draws the image whose path stands between two of these.
using gfax::kIncludeMark;
constexpr std::string_view kOwnImage = "$G";
constexpr std::string_view kMessageVariable = "$Y";

// The control characters that a message may use.
constexpr std::string_view kLayoutCharacters = "\t\n\f\r";

// The name in the include with which `text` begins.
std::optional<std::string_view> IncludedName(std::string_view text) {
  if (!text.starts_with(kIncludeMark)) return std::nullopt;
  text.remove_prefix(kIncludeMark.size());
  const size_t length = text.substr(0, kLongestImageName + 1).find(kIncludeMark[0]);
  if (length == text.npos || !text.substr(length).starts_with(kIncludeMark)) return std::nullopt;
  return text.substr(0, length);
}

// ---- Expansion

// The message and the header's fields are a user's or a caller's. They must not name a file for the
// driver to fax, nor give the printer commands.
class Expander {
 public:
  Expander(EventId e, const ControlFile& header, std::string pattern, std::string message)
      : event_(e), header_(header), pattern_(std::move(pattern)), message_(std::move(message)) {}
  Expander(const Expander&) = delete;
  Expander& operator=(const Expander&) = delete;

  bool done() const { return pattern_left_.empty() && message_left_.empty(); }

  std::string NextPiece() {
    for (int i = 0; i < kItemsPerStep && !done(); ++i) {
      const bool in_message = !message_left_.empty();
      std::string_view& left = in_message ? message_left_ : pattern_left_;
      left.remove_prefix(ExpandItem(left, in_message));
    }
    return std::exchange(piece_, {});
  }

 private:
  // Returns how much of `text` it has used.
  size_t ExpandItem(std::string_view text, bool in_message) {
    const std::optional<std::string_view> name = IncludedName(text);
    if (name && (!in_message || (name == kOwnImage && !std::exchange(message_had_image_, true)))) {
      PutImage(*name);
      return name->size() + 2 * kIncludeMark.size();
    }
    if (text.starts_with(kMessageVariable)) {
      if (!in_message) message_left_ = message_;
      return kMessageVariable.size();
    }
    if (text[0] == '$' && text.size() > 1) {
      const bool layout = kLayoutCharacters.find(text[1]) != text.npos;  // a line ends in "$"
      for (char c : CoverVariable(text[1], header_)) Put(layout ? c : Printable(c));
      return 2;
    }
    const bool trusted = !in_message || kLayoutCharacters.find(text[0]) != text.npos;
    Put(trusted ? text[0] : Printable(text[0]));
    return 1;
  }

  static char Printable(char c) { return static_cast<uint8_t>(c) < ' ' ? ' ' : c; }

  // No include mark comes about here, wherever its two characters are from.
  void Put(char c) {
    if (last_ == kIncludeMark[0] && c == kIncludeMark[1]) piece_ += ' ';
    piece_ += c;
    last_ = c;
  }

  void PutImage(std::string_view name) {
    const std::optional<std::string> path =
        name == kOwnImage ? CoverImagePath(event_, header_.image_path.view()) : std::string(name);
    if (!path) return;
    piece_.append(kIncludeMark).append(CoverImageInclude(event_, *path)).append(kIncludeMark);
    last_ = piece_.back();
  }

  EventId event_;
  ControlFile header_;
  std::string pattern_, message_;
  std::string_view pattern_left_ = pattern_, message_left_;
  bool message_had_image_ = false;  // each costs a file and a conversion
  std::string piece_;
  char last_ = 0;
};

std::optional<std::string> ReadMessage(EventId e, const ControlFile& header) {
  const uint32_t size = ControlFileSize(e);
  const uint32_t end = header.ftr_count == 0 ? size : std::min<uint32_t>(header.ftr_offset, size);
  if (end < sizeof header + kShortestMessage) return "";

  std::vector<uint8_t> bytes(std::min<uint32_t>(end - sizeof header, kLongestMessage));
  if (ReadControlBytes(e, sizeof header, bytes) != bytes.size()) return std::nullopt;
  return std::string(bytes.begin(), std::ranges::find(bytes, 0));
}

// ---- The open sheet

std::optional<Expander> expander;
TrackedFile output;

bool IsSummary() { return OpenSheetKind == SheetKind::kSummary; }

bool DropSheet() {
  expander.reset();
  SheetEvent = 0;
  return output.Close();
}

// Returns false. An event must not wait for ever, nor go without the cover page that it asked for.
bool GiveUpSheet(EventId e, int16_t status) {
  DropSheet();
  if (!IsSummary()) EndEventWithStatus(e, status);
  return false;
}

bool WriteSheet(std::string_view text) {
  if (IsSummary()) {
    if (WritePrinter(output, text)) return true;
    DropSheet();
    PrinterCheck();
    return false;
  }
  if (dos::WriteExactly(output.handle(), AsBytes(text))) return true;
  Log("!Unable to write the cover page of event#%u", SheetEvent);
  return GiveUpSheet(SheetEvent, kStatusConversionFailed);
}

void FinishSheet() {
  const EventId e = SheetEvent;
  if (IsSummary()) {
    if (WriteSheet(Config.pes)) DropSheet();
  } else if (DropSheet()) {
    EvFlagsC[e] &= ~kCoverWanted;
    CountDown(CoverPages);
    MarkDirty(kDirtyFlags);
  } else {
    GiveUpSheet(e, kStatusConversionFailed);
  }
}

}  // namespace

bool OpenCoverSheet(EventId e, std::string_view output_name, SheetKind kind) {
  const bool summary = kind == SheetKind::kSummary;
  if (SheetEvent != 0 || (summary && PrinterHalted)) return false;
  OpenSheetKind = kind;

  const char* name = summary ? kSummaryTemplate : kCoverTemplate;
  std::optional<std::string> pattern = dos::ReadWholeFile(ServerDir + name);
  if (!pattern) {
    Log("!Unable to open cover page file %s", name);
    return GiveUpSheet(e, kStatusFileMissing);
  }
  const std::optional<ControlFile> header = ReadHeader(e);
  std::optional<std::string> message = header ? ReadMessage(e, *header) : std::nullopt;
  if (message) output = summary ? OpenPrinter(output_name) : TrackedFile(ZORcreat(output_name));
  if (!output) return GiveUpSheet(e, kStatusConversionFailed);

  SheetEvent = e;
  expander.emplace(e, *header, std::move(*pattern), std::move(*message));
  return !summary || WriteSheet(Config.pss);
}

void CoverSheetStep() {
  if (SheetEvent == 0) return;
  if (!IsSummary() && !(EvFlagsC[SheetEvent] & kCoverWanted)) return CloseCoverSheet();
  if (WriteSheet(expander->NextPiece()) && expander->done()) FinishSheet();
}

void CloseCoverSheet() {
  if (SheetEvent == 0) return;
  if (IsSummary() && !WritePrinter(output, Config.pes)) CritErrReport.device_error = false;
  DropSheet();
}

#include "server/faxdoc/cover_variables.h"

#include <algorithm>
#include <initializer_list>

#include "base/dos_time.h"
#include "base/format.h"
#include "server/core/config/server_config.h"
#include "server/core/requests/destination.h"

namespace {

constexpr char kNotAvailable[] = "Not Available";

struct Grade {
  int below;
  const char* word;
};

const char* Graded(int value, std::initializer_list<Grade> grades, const char* above_all) {
  for (const Grade& grade : grades) {
    if (value < grade.below) return grade.word;
  }
  return above_all;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

std::string LongDate(DosDate date) {
  return Format("%04d-%02d-%02d", date.year, date.month, date.day);
}

std::string ShortDate(DosDate date) {
  return Format("%02d/%02d/%02d", date.month, date.day, date.year % 100);
}

std::string Clock(DosTime time) {
  return Format("%02d:%02d:%02d", time.hour, time.minute, time.second);
}

std::string AuditNumber(uint32_t number) { return number ? Format("%08u", number) : kNotAvailable; }

const char* TransferWord(TransferType type) {
  if (type == TransferType::kFineFax) return "Fine";
  return type == TransferType::kNormalFax ? "Normal" : "File";
}

using Header = const ControlFile&;
using Text = std::string;

constexpr struct {
  char letter;
  Text (*value)(Header);
} kCoverVariables[] = {
    {'$', [](Header) -> Text { return "$"; }},
    {'A', [](Header h) -> Text { return SignalWord(h.signal_level); }},
    {'B', [](Header h) { return Decimal(h.speed); }},
    {'b', [](Header h) { return Decimal(h.board); }},
    {'C', [](Header h) -> Text { return h.cover_page ? "Yes" : "No"; }},
    {'D', [](Header h) { return LongDate(UnpackDate(h.date)); }},
    {'d', [](Header h) { return ShortDate(UnpackDate(h.date)); }},
    {'E', [](Header h) { return Decimal(h.error_count); }},
    {'F', [](Header h) { return Decimal(h.board_result); }},
    {'H', [](Header h) -> Text { return NoiseWord(h.noise); }},
    {'I', [](Header h) { return h.remote_csid.str(); }},
    {'J', [](Header h) { return AuditNumber(h.audit_number); }},
    {'L',
     [](Header h) {
       return Clock({h.connect_hours, h.connect_minutes, h.connect_seconds});
     }},
    {'M', [](Header) { return Config.svn; }},
    {'N', [](Header h) { return h.destination.str(); }},
    {'O', [](Header h) { return Decimal(h.status); }},
    {'P',
     [](Header h) {
       return Decimal(std::max<uint32_t>({h.total_pages, h.pages_sent, h.files_sent}));
     }},
    {'Q', [](Header h) -> Text { return LineQualityWord(h.speed, h.line_errors); }},
    {'R', [](Header h) { return h.to_name.str(); }},
    {'S', [](Header h) { return h.from_name.str(); }},
    {'T', [](Header h) { return Clock(UnpackTime(h.time)); }},
    {'V', [](Header h) { return Text(SkipTagPrefixes(h.tag.view())); }},
    {'v', [](Header h) { return h.tag.str(); }},
    {'W',
     [](Header h) -> Text { return h.event_type == CasEventType::kSend ? "Send" : "Receive"; }},
    {'X', [](Header h) -> Text { return TransferWord(h.transfer_type); }},
};

}  // namespace

std::string CoverVariable(char letter, const ControlFile& header) {
  for (const auto& variable : kCoverVariables) {
    if (variable.letter == letter) return variable.value(header);
  }
  return {'$', letter};
}

const char* NoiseWord(int16_t noise) {
  if (noise == 0) return kNotAvailable;
  return Graded(noise,
                {{34, "Extremely quiet"}, {92, "Very quiet"}, {298, "Acceptable"}, {925, "Noisy"}},
                "Unusable");
}

const char* SignalWord(uint16_t level) {
  if (level == 0) return kNotAvailable;
  return Graded(level,
                {{8375, "Marginal"},
                 {11625, "Weak"},
                 {14750, "Acceptable"},
                 {50768, "Good"},
                 {54143, "Strong"}},
                "Very strong");
}

const char* LineQualityWord(int16_t speed, int16_t errors) {
  const auto graded = [errors](int average_from, int marginal_from) {
    return Graded(errors, {{average_from, "High"}, {marginal_from, "Average"}}, "Marginal");
  };
  if (speed == 0 && errors == 0) return kNotAvailable;
  if (speed >= 9600) return graded(543, 1504);
  if (speed == 7200) return graded(1119, 3232);
  if (speed == 4800) return graded(863, 2464);
  return speed > 2400 ? "Marginal" : graded(4767, 14176);
}

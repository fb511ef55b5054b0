/*
 * Checks a billing text of two fields against masks read from a settings file. InitPsgBilling
 * parses the file line by line into a local PsgSettings and keeps it in `settings` only if both
 * modes are known. CheckPsgBilling then splits the text at the first delimiter and tests each part
 * by its own rule. Until InitPsgBilling has succeeded, and again after TermPsgBilling, it answers
 * kNoSettings.
 */
#include <optional>
#include <string>

#include "base/text.h"
#include "platform/pc/file.h"
#include "server/userdb/billing.h"
#include "server/userdb/billing_lines.h"

namespace {

constexpr char kSettingsFile[] = "C:\\SDSVAL.CFG";
constexpr size_t kLongestLine = 83;
constexpr size_t kKeyLength = 2, kValueOffset = 3;

constexpr char kChecked = 'S', kOptional = 'O';
constexpr char kDefaultDelimiter = ',';

struct FieldRule {
  char mode = 0;
  std::string mask;
};

// The file's labels (UL, AL) and field numbers (UF, AF) are for the workstations.
struct PsgSettings {
  FieldRule first, second;
  char delimiter = 0;
};

std::optional<PsgSettings> settings;

void ParsePsgLine(std::string_view line, PsgSettings& parsed) {
  const std::string_view key = line.substr(0, kKeyLength);
  // The offset is held to the line's length because substr throws when it starts past the end.
  // "US=##%" gives the mask "##%"; the character between key and value is not looked at.
  const std::string_view value = line.substr(std::min(kValueOffset, line.size()));
  const char letter = value.empty() ? 0 : value[0];
  if (key == "US") parsed.first.mask = value;
  if (key == "AS") parsed.second.mask = value;
  if (key == "UM") parsed.first.mode = letter;
  if (key == "AM") parsed.second.mode = letter;
  if (key == "DL") parsed.delimiter = letter;
}

bool CheckPsgSettings(PsgSettings& parsed) {
  if (parsed.delimiter == 0) parsed.delimiter = kDefaultDelimiter;
  const auto known = [](char mode) { return mode == kChecked || mode == kOptional; };
  // A mode that no line has set is still 0, so a file without UM or AM is rejected.
  return known(parsed.first.mode) && known(parsed.second.mode);
}

bool MaskCharMatch(char c, char mask) {
  // The mask characters that accept each kind.
  const std::string_view accepting = IsDigit(c)    ? "#%*?"
                                     : IsLetter(c) ? "*-?@"
                                     : c == ' '    ? " %*-"
                                                   : "";
  // A character that is neither digit, letter nor blank has the empty list, so no mask character
  // lets it pass.
  return accepting.find(mask) != accepting.npos;
}

// A field may be shorter than its mask only where that accepts blanks.
bool MaskMatch(std::string_view field, std::string_view mask) {
  if (field.empty() || field.size() > mask.size()) return false;
  // The loop runs over the mask and puts blanks where the field has ended: "12" passes "##%",
  // since "%" accepts a blank, but fails "###".
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!MaskCharMatch(i < field.size() ? field[i] : ' ', mask[i])) return false;
  }
  return true;
}

bool Satisfies(std::string_view field, const FieldRule& rule) {
  return rule.mode == kOptional || MaskMatch(field, rule.mask);
}

}  // namespace

bool InitPsgBilling() {
  // Cleared first, so that a failed reload leaves no earlier settings in force.
  settings.reset();
  const std::optional<std::string> file = dos::ReadTextFile(kSettingsFile);
  if (!file) return false;
  PsgSettings parsed;
  std::string_view rest = *file;
  while (const std::optional<std::string_view> line = ReadOptionLine(rest, kLongestLine)) {
    ParsePsgLine(line->substr(0, line->size() - 1), parsed);
  }
  if (CheckPsgSettings(parsed)) settings = parsed;
  return settings.has_value();
}

PsgResult CheckPsgBilling(std::string_view text) {
  if (!settings) return PsgResult::kNoSettings;
  const bool first_optional = settings->first.mode == kOptional;
  const bool second_optional = settings->second.mode == kOptional;
  // The text is not looked at in this case, so even an empty one is valid.
  if (first_optional && second_optional) return PsgResult::kValid;

  const size_t delimiter = text.find(settings->delimiter);
  const std::string_view first = text.substr(0, delimiter);
  // This holds for an optional first field too: with "," as the delimiter, ",123" ends here.
  if (first.empty()) return PsgResult::kFirstEmpty;
  // Without a delimiter, the whole text is the one field that is required.
  if (delimiter == text.npos && !first_optional && !second_optional) return PsgResult::kNoDelimiter;
  const std::string_view second = delimiter == text.npos ? text : text.substr(delimiter + 1);

  if (!Satisfies(first, settings->first)) return PsgResult::kFirstMismatch;
  return Satisfies(second, settings->second) ? PsgResult::kValid : PsgResult::kSecondMismatch;
}

void TermPsgBilling() { settings.reset(); }

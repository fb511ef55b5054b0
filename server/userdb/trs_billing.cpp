/*
 * Checks a billing text made of a user, a client and a matter code against rules from an option
 * file and, where the rules ask for it, against two tables. InitTrsBilling reads the options
 * first, because they decide which tables are opened. CheckTrsBilling cuts the codes off the text
 * in that fixed order, gets a verdict on each and returns one bit per bad code, or kTrsFailure
 * when a table could not answer. The settings and both cursors are shared by all calls, and
 * TermTrsBilling closes the tables.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "base/text.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/userdb/billing.h"
#include "server/userdb/billing_lines.h"
#include "server/userdb/db.h"

namespace {

constexpr size_t kLongestLine = 127;
constexpr size_t kUserKeyWidth = 10, kClientMatterKeyWidth = 32;
constexpr int kMostClientAndMatter = 24;

struct CodeRule {
  std::string_view option;  // with which its options begin; its first letter stands in FIELDS
  // An upper bound for what the options may set: USERMAX=50 becomes 10.
  int limit;                // of the two lengths
  int min, max;
  bool alphanumeric = false;
  bool looked_up = false;
};

struct TrsSettings {
  std::string delimiters = "/-#";
  CodeRule user{"USER", 10, 1, 10};
  CodeRule client{"CLIENT", 16, 1, 16};
  CodeRule matter{"MATTER", 16, 1, 8};
};

// One of the billing system's tables.
struct CodeTable {
  const char* name;
  const char* key_name;
  // Starts without a table and is replaced as a whole by Open and Close.
  TableCursor cursor{TableRef()};

  // Looked up each time, since the billing system may lay the table out anew.
  FieldRef Key() const { return FieldRef(cursor, key_name); }

  bool Open() {
    cursor = TableCursor(TableRef(dos::JoinPath(Config.dba, name), true));
    return cursor.Ok() && Key().Ok();
  }
  void Close() { cursor = TableCursor(TableRef()); }
};

// A field of the billing text.
struct Code {
  std::string text;  // in upper case; a numeric one is filled up with zeroes
  // Kept apart from `text` because padding and cutting hide how many characters were given.
  int length = 0;    // as it was given
};

enum class Verdict { kValid, kInvalid, kUnknown };

TrsSettings settings;
CodeTable user_table{"valuser", "UKey"};
CodeTable client_matter_table{"valcm", "CMKey"};

// ---- The options

void SetLength(int& length, const CodeRule& rule, std::string_view value) {
  // Reads value[0], so the value must not be empty; ReadTrsOptions skips lines with nothing behind
  // the "=".
  const std::string_view digits = value.substr(value[0] == '-' || value[0] == '+');
  // A value that does not begin with a number leaves the length as it was.
  if (!digits.empty() && IsDigit(digits[0]))
    length = std::clamp(ParseDecimal(value), 0, rule.limit);
}

void SetOption(std::string_view name, std::string_view value) {
  if (name == "DELIMITER") settings.delimiters = value;
  for (CodeRule* rule : {&settings.user, &settings.client, &settings.matter}) {
    // FIELDS decides for all three codes at once: "UC" turns the lookup on for user and client and
    // off for matter.
    if (name == "FIELDS") rule->looked_up = value.find(rule->option[0]) != value.npos;
    if (!name.starts_with(rule->option)) continue;
    const std::string_view property = name.substr(rule->option.size());
    if (property == "MIN") SetLength(rule->min, *rule, value);
    if (property == "MAX") SetLength(rule->max, *rule, value);
    if (property == "TYPE") rule->alphanumeric = value.find('A') != value.npos;
  }
}

void ReadTrsOptions() {
  // Starts from the defaults, so no option survives from an earlier read, and a file that can't be
  // read means that nothing is looked up.
  settings = {};
  std::string file = dos::ReadWholeFile(dos::JoinPath(Config.dba, "valopt.prm")).value_or("");
  std::erase(file, '\r');
  std::string_view rest = file;
  while (const std::optional<std::string_view> raw = ReadOptionLine(rest, kLongestLine)) {
    std::string line = ToUpper(*raw);
    std::erase_if(line, [](char c) { return kWhiteSpace.find(c) != kWhiteSpace.npos; });
    const size_t equals = line.find('=');
    if (equals == line.npos || equals + 1 == line.size()) continue;
    SetOption(line.substr(0, equals), line.substr(equals + 1));
  }

  for (CodeRule* rule : {&settings.user, &settings.client, &settings.matter}) {
    // The minimum wins over a smaller maximum. CLIENTMAX=0 alone therefore gives 1, as the default
    // minimum is 1; leaving the client out takes CLIENTMIN=0 as well.
    rule->max = std::max(rule->max, rule->min);
  }
  // Has to follow the loop, which may still raise client.max. With a client of 16, a matter of 10
  // to 12 characters ends up as exactly 8. Since no client exceeds 16, the result is not negative.
  settings.matter.max = std::min(settings.matter.max, kMostClientAndMatter - settings.client.max);
  settings.matter.min = std::min(settings.matter.min, settings.matter.max);
}

// ---- The check

std::string ZeroPad(std::string text, size_t width) {
  // "42" at width 10 becomes "0000000042". Longer text is cut, but WellFormed still rejects it by
  // the length as given.
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text.substr(0, width);
}

std::string BlankPad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

Code TakeCode(std::string_view& rest, const CodeRule& rule) {
  // A code with maximum 0 is not part of the text, so nothing is consumed for it.
  if (rule.max == 0) return {};
  const std::string_view given = rest.substr(0, rest.find_first_of(settings.delimiters));
  // Drops the delimiter too; the minimum covers a last code that has none behind it. From
  // "12-ACME/7" the three calls take "12", "ACME" and "7".
  rest.remove_prefix(std::min(given.size() + 1, rest.size()));
  const std::string text = ToUpper(given);
  return {rule.alphanumeric ? text : ZeroPad(text, rule.max), static_cast<int>(given.size())};
}

// What can be told without a table.
bool WellFormed(const Code& code, const CodeRule& rule) {
  if (code.length < rule.min || code.length > rule.max) return false;
  // Digits are demanded only of a numeric code that is not looked up; otherwise the table decides.
  return rule.looked_up || rule.alphanumeric || std::ranges::all_of(code.text, IsDigit);
}

tables::Code Search(CodeTable& table, const std::string& key, SearchMode mode) {
  TableCursor& cursor = table.cursor;
  if (cursor.Changed()) cursor.Refresh();
  // Errors of the cursor are handed back like search results, and VerdictOf makes kUnknown of
  // them, so that a failing table is not blamed on the code.
  if (cursor.Failed()) return cursor.LastError();
  cursor.Empty();
  return cursor.PutAlpha(table.Key(), key) ? cursor.LastError() : cursor.SearchKey(1, mode);
}

Verdict VerdictOf(tables::Code search) {
  if (search == tables::kOk) return Verdict::kValid;
  return search == tables::kNotFound || search == tables::kEndOfTable ? Verdict::kInvalid
                                                                      : Verdict::kUnknown;
}

Verdict CheckUser(const Code& user) {
  if (!WellFormed(user, settings.user)) return Verdict::kInvalid;
  if (!settings.user.looked_up) return Verdict::kValid;
  return VerdictOf(Search(user_table, BlankPad(user.text, kUserKeyWidth), SearchMode::kFirst));
}

Verdict CheckClient(const Code& client) {
  if (!WellFormed(client, settings.client)) return Verdict::kInvalid;
  if (!settings.client.looked_up) return Verdict::kValid;
  const std::string key = BlankPad(client.text, kClientMatterKeyWidth);
  const tables::Code result = Search(client_matter_table, key, SearchMode::kClosest);
  if (result != tables::kNotFound) return VerdictOf(result);

  // A client may occur only together with its matters.
  TableCursor& cursor = client_matter_table.cursor;
  if (cursor.GetRecord()) return Verdict::kUnknown;
  // Compares at the full client width: with a maximum of 6, "ACME" is sought as "ACME" and two
  // blanks, which a key for "ACMEX" does not begin with.
  const bool same = cursor.GetAlpha(client_matter_table.Key())
                        .starts_with(BlankPad(client.text, settings.client.max));
  return same ? Verdict::kValid : Verdict::kInvalid;
}

Verdict CheckMatter(const Code& matter, const Code& client, Verdict client_verdict) {
  if (!WellFormed(matter, settings.matter)) return Verdict::kInvalid;
  // The key contains the client, so a matter can be looked up only where clients are too.
  if (!settings.matter.looked_up || !settings.client.looked_up) return Verdict::kValid;
  // Under a bad client no matter can be found, so both bits get set; an unknown client makes the
  // matter unknown as well.
  if (client_verdict != Verdict::kValid) return client_verdict;
  // With the default widths, "ACME" is filled to 16, "00000007" follows, and 8 blanks complete the
  // 32.
  const std::string key =
      BlankPad(BlankPad(client.text, settings.client.max) + matter.text, kClientMatterKeyWidth);
  return VerdictOf(Search(client_matter_table, key, SearchMode::kFirst));
}

}  // namespace

bool InitTrsBilling() {
  ReadTrsOptions();
  if (settings.user.looked_up && !user_table.Open()) return false;
  if (!settings.client.looked_up && !settings.matter.looked_up) return true;
  return client_matter_table.Open();
}

int CheckTrsBilling(std::string_view text) {
  // Each call moves `text` past its code, so these three must keep their order.
  const Code user = TakeCode(text, settings.user);
  const Code client = TakeCode(text, settings.client);
  const Code matter = TakeCode(text, settings.matter);
  const Verdict client_verdict = CheckClient(client);

  int bits = 0;
  for (const auto& [verdict, bit] :
       {std::pair{CheckUser(user), kTrsBadUser},
        {client_verdict, kTrsBadClient},
        {CheckMatter(matter, client, client_verdict), kTrsBadMatter}}) {
    // One unanswered lookup outweighs the bits gathered so far, since the result would be
    // incomplete.
    if (verdict == Verdict::kUnknown) return kTrsFailure;
    if (verdict == Verdict::kInvalid) bits |= bit;
  }
  return bits;
}

void TermTrsBilling() {
  user_table.Close();
  client_matter_table.Close();
}

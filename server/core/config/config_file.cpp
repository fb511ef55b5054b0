/*
 * Loads the configuration file into Config and the board table, and writes it out again.
 * KeywordTable ties each key to a Setting, a pair of functions bound to the variable they serve,
 * so that reading and writing go by the same list. PresetConfig has to run before ReadConfig,
 * which only lays the file's lines over what is already there. Each well-formed line goes through
 * SetConfigValue, which complains about a refused value and carries on with what the variable then
 * holds. Complaints are shown at once and also kept until TakeConfigComplaints collects them.
 */
#include "server/core/config/config_file.h"

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/critical_error.h"
#include "server/core/failure.h"
#include "server/core/log.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/gammafax/gfax_interface.h"
#include "server/transport/xp.h"
#include "server/userdb/initdb.h"

namespace {

constexpr uint16_t kFatalNoConfigFile = 19;
// Every key in KeywordTable must have this length: ReadConfig wants the '=' right behind it, so a
// longer key would be written but never read back.
constexpr size_t kKeyLength = 3;
constexpr int kLastArchiveLayout = 7;
constexpr int kFewestHandles = 16;  // the engines together keep about ten open

// How one setting is read from its text, and written back. `read` refuses a bad value.
struct Setting {
  // After a refusal the variable must still hold something usable, since the program goes on with
  // it.
  std::function<bool(std::string_view)> read;
  // Also called right after a refusal, to quote the value that stays in use.
  std::function<std::string()> write;
};

// ---- The kinds of value

template <typename T>
Setting Number(T& field, int64_t least = std::numeric_limits<T>::min(),
               int64_t most = std::numeric_limits<T>::max()) {
  // The lambda refers to the caller's variable, not to the parameter, so it stays valid after this
  // call as long as that variable lives. The limits are copied.
  return {[=, &field](std::string_view text) {
            const T value = static_cast<T>(ParseDecimal(text));
            // The default limits are those of T itself, so only a setting with limits of its own
            // refuses anything here. With a least of 1, the text 0 returns before the field is
            // touched.
            if (value < least || value > most) return false;
            field = value;
            return true;
          },
          [&field] { return std::to_string(field); }};
}

// Accepts any text, the empty one too, so a line with nothing behind the '=' clears the field.
Setting Text(std::string& field) {
  return {[&field](std::string_view text) {
            field = text;
            return true;
          },
          [&field] { return field; }};
}

// For facts about the program that the file merely shows. Reading accepts the line and drops the
// text, so a file that WriteConfig wrote loads without an unknown keyword or a bad value for these
// keys.
Setting WrittenOnly(std::function<std::string()> write) {
  return {[](std::string_view) { return true; }, std::move(write)};
}

template <typename T>
std::vector<T> ParseList(std::string_view text) {
  std::vector<T> values;
  for (std::string_view item : Tokens(text, kListSeparators)) {
    // The byte lists rely on this cast: as a char, 65480 is the byte 200 again, which undoes what
    // WriteByteList does.
    values.push_back(static_cast<T>(ParseDecimal(item)));
  }
  return values;
}

template <typename Range, typename ToText>
std::string Joined(const Range& values, ToText to_text) {
  std::string text;
  // Each value gets a comma and the last one is trimmed off: 1, 2 and 3 become "1,2,3,", then
  // "1,2,3". No values give an empty text.
  for (const auto& value : values) text += to_text(value) + ",";
  return std::string(TrimRight(text, ","));
}

template <typename Range>
std::string JoinedNumbers(const Range& values) {
  return Joined(values, [](unsigned value) { return std::to_string(value); });
}

std::string ParseByteList(std::string_view text) {
  const std::vector<char> bytes = ParseList<char>(text);
  // A 0 ends the string: 27,69,0,5 gives two bytes. Without a 0, find returns the end and the
  // whole list is kept.
  return {bytes.begin(), std::ranges::find(bytes, 0)};
}

// A byte is written sign-extended to 16 bits: 200 as 65480.
std::string WriteByteList(std::string_view bytes) {
  // The int8_t parameter makes the sign extension independent of whether char is signed: 200
  // becomes -56, and as 16 bits that is 65536 - 56 = 65480.
  return Joined(bytes, [](int8_t byte) { return std::to_string(static_cast<uint16_t>(byte)); });
}

Setting PrinterString(std::string& field) {
  return {[&field](std::string_view text) {
            field = ParseByteList(text);
            return true;
          },
          [&field] { return WriteByteList(field); }};
}

Setting RetryList(std::vector<uint8_t>& field) {
  return {[&field](std::string_view text) {
            const auto values = ParseList<uint8_t>(text);
            // A list that is too long is refused whole rather than cut, and the old one stays.
            if (values.size() > kMaxRetryListLength) return false;
            field = values;
            return true;
          },
          [&field] { return JoinedNumbers(field); }};
}

// The values overwrite the array from its start; those that it has no room for are ignored.
template <typename T, size_t N>
bool Overwrite(std::array<T, N>& field, std::string_view text) {
  const auto values = ParseList<T>(text);
  // With 1,2,3,4 in the array, the text 9,8 leaves 9,8,3,4.
  std::copy_n(values.begin(), std::min(values.size(), N), field.begin());
  return true;
}

// One value for each board. Whichever such list comes last decides how many boards there are.
Setting BoardList(std::function<bool(int, std::string_view)> read,
                  std::function<std::string(int)> write) {
  return {[read](std::string_view text) {
            const auto items = Tokens(text, kListSeparators);
            // Three items make three boards. Items beyond kMaxBoards are dropped without a
            // complaint.
            BoardCount = std::min<int>(items.size(), kMaxBoards);
            bool good = true;
            for (int board = 1; board <= BoardCount; ++board) {
              Boards[board].board = board;
              // A finished send is matched to its board by the name, so each needs one.
              if (Config.brn[board].empty()) Config.brn[board] = Format("GFAX1.%02d", board);
              // A board needs an id to be reached, and the next start takes no 0 for one.
              if (Boards[board].cas_id == 0) Boards[board].cas_id = kBoardIdBase + board;
              // Boards count from 1 and items from 0. The &= lets the loop go on after a bad item,
              // so the boards behind it still get their values; the bad one keeps its old value,
              // and the line as a whole is reported.
              good &= read(board, items[board - 1]);
            }
            return good;
          },
          [write] {
            std::vector<int> boards;
            for (int board = 1; board <= BoardCount; ++board) boards.push_back(board);
            // The values joined are the board numbers themselves, and `write` turns each into that
            // board's text.
            return Joined(boards, write);
          }};
}

// ---- The settings that are a kind of their own

Setting BoardModes() {
  return BoardList(
      [](int board, std::string_view text) {
        // This Setting exists for one read only. It borrows the range check of Number and stores
        // straight into the board's entry.
        return Number(Boards[board].mode, 0, kBoardSendsAndAnswers).read(text);
      },
      [](int board) { return std::to_string(Boards[board].mode); });
}

Setting BoardIds() {
  return BoardList(
      [](int board, std::string_view text) { return Number(Boards[board].cas_id, 1).read(text); },
      [](int board) { return std::to_string(Boards[board].cas_id); });
}

Setting BoardNames() {
  return BoardList(
      [](int board, std::string_view text) { return Text(Config.brn[board]).read(text); },
      [](int board) { return Config.brn[board]; });
}

// A number that also starts a counter off.
template <typename T>
Setting NumberAlsoFor(T& field, T& counter, int64_t least) {
  Setting setting = Number(field, least);
  // The old reader is copied into the new one before the assignment replaces it.
  setting.read = [read = setting.read, &field, &counter](std::string_view text) {
    const bool good = read(text);
    // Done after a refusal too: the field then still has its old value, and the counter starts
    // from the same number.
    counter = field;
    return good;
  };
  return setting;
}

Setting Colours() {
  return {[](std::string_view text) { return Overwrite(Config.col, text); },
          [] { return JoinedNumbers(Config.col); }};
}

// A line overwrites the list only as far as it goes, so a list that ends early is written with the
// 0 that ends it: else the next start would take the old entries behind it back.
Setting ToleratedErrors() {
  return {[](std::string_view text) { return Overwrite(Config.tok, text); },
          [] {
            const auto end = std::ranges::find(Config.tok, 0);
            const std::string listed = JoinedNumbers(std::span(Config.tok.begin(), end));
            // With 5,7,0,9 in the array, the 9 lies behind the end of the list, so 5,7,0 is
            // written. With nothing but zeros behind the 7, it is 5,7.
            if (std::all_of(end, Config.tok.end(), [](uint16_t code) { return code == 0; })) {
              return listed;
            }
            // When the very first entry is 0, nothing is listed, and a lone 0 is written without a
            // comma in front.
            return listed.empty() ? "0" : listed + ",0";
          }};
}

Setting DialEscape() {
  return {[](std::string_view text) {
            // Only the first character counts. The NUL stands for none, and is written back as an
            // empty text.
            Config.ove = text.empty() ? '\0' : text[0];
            return true;
          },
          [] { return std::string(Config.ove ? 1 : 0, Config.ove); }};
}

Setting SortOrder() {
  return {[](std::string_view text) {
            SetSortOrder(text);  // reports a bad one itself
            return true;
          },
          [] { return std::string(1, Config.pxs); }};
}

Setting ServerName() {
  return {[](std::string_view text) {
            // A name that is too long is cut without a complaint, while an empty one is refused
            // and the old name stays.
            if (!text.empty()) Config.svn = text.substr(0, kMaxServerNameLength);
            return !text.empty();
          },
          [] { return Config.svn; }};
}

// Every key made with this reads and writes the same field, Config.sla, so the last accepted line
// in the file decides, and WriteConfig puts out the same pair under each of the keys.
Setting SharedPair(bool zero_allowed) {
  return {[=](std::string_view text) {
            auto values = ParseList<uint16_t>(text);
            // Cut to two before the zeros are looked for, so a 0 in third place does no harm. A
            // single value stays single.
            values.resize(std::min<size_t>(values.size(), 2));
            // Refuses the whole pair, so that Config.sla never gets half of it.
            if (!zero_allowed && std::ranges::count(values, 0)) return false;
            Config.sla = values;
            return true;
          },
          [] { return JoinedNumbers(Config.sla); }};
}

std::string Limits() {
  return Format("B%d S%d M%d E%d", kMaxBoards, kMaxSessions, kMaxUsers, kEventSlots);
}

// Keys are compared exactly, so they are case-sensitive, and the search takes the first match: a
// key entered twice would be written twice but read by its first entry only.
struct Keyword {
  std::string_view key;
  Setting setting;
};

// In the order in which they are written.
const Keyword KeywordTable[] = {
    {"aco", Text(Config.aco)},
    {"adm", Text(Config.adm)},
    {"adn", Number(Config.adn)},
    {"afo", Number(Config.afo)},
    {"ans", Number(Config.ans)},
    {"arc", Text(Config.arc)},
    {"arp", Number(Config.arp, 0, kLastArchiveLayout)},
    {"art", Number(Config.art)},
    {"ast", Number(Config.ast)},
    {"aud", Number(Config.aud)},
    {"bac", Number(Config.bac)},
    {"ban", Number(Config.ban)},
    {"bap", Text(Config.bap)},
    {"bdd", Number(Config.bdd)},
    {"bfs", Number(Config.bfs)},
    {"bnw", Number(Config.bnw)},
    {"brb", BoardModes()},
    {"brd", BoardIds()},
    {"brn", BoardNames()},
    {"bsc", Number(Config.bsc, 1)},
    {"bti", Number(Config.bti)},
    {"buf", Number(Config.buf, 1)},
    {"caa", Number(Config.caa)},
    {"cac", Number(Config.cac, 1)},
    {"cap", Number(Config.cap)},
    {"cas", Number(Config.cas)},
    {"cau", Number(Config.cau)},
    {"cco", Text(Config.cco)},
    {"cdc", Text(Config.cdc)},
    {"cld", Number(Config.cld)},
    {"cle", Number(Config.cle)},
    {"clr", Number(Config.clr)},
    {"cmd", NumberAlsoFor(Config.cmd, Commands, 1)},
    {"col", Colours()},
    {"con", Number(Config.con)},
    {"csi", Text(Config.csi)},
    {"dba", Text(Config.dba)},
    {"dbc", Number(Config.dbc)},
    {"dbp", Text(Config.dbp)},
    {"dbu", Text(Config.dbu)},
    {"dcd", Number(Config.dcd)},
    {"dea", Number(Config.dea)},
    {"deb", Number(Config.deb)},
    {"deu", Number(Config.deu)},
    {"dlp", Text(Config.dlp)},
    {"dna", Number(Config.dna)},
    {"dod", Number(Config.dod)},
    {"dog", Number(Config.dog)},
    {"drb", Number(Config.drb)},
    {"dsb", Number(Config.dsb)},
    {"dyn", Number(Config.dyn)},
    {"eac", Text(Config.eac)},
    {"ecc", Text(Config.ecc)},
    {"erl", Text(Config.erl)},
    {"ffe", Number(Config.ffe)},
    {"fil", Number(Config.fil, kFewestHandles)},
    {"fpf", Number(Config.fpf)},
    {"gfk", Number(Config.gfk)},
    {"gfq", Text(Config.gfq)},
    {"hpp", Text(Config.hpp)},
    {"hrm", Number(Config.hrm)},
    {"hrr", NumberAlsoFor(Config.hrr, CritErrReport.retries_left, 0)},
    {"hwh", Number(Config.hwh)},
    {"iph", Number(Config.iph)},
    {"kup", Number(Config.kup)},
    {"lgo", Text(Config.lgo)},
    {"lib", Text(Config.lib)},
    {"lim", WrittenOnly(Limits)},
    {"lli", Number(Config.lli)},
    {"log", Number(Config.log)},
    {"lse", Number(Config.lse)},
    {"lti", Number(Config.lti)},
    {"mbl", Number(Config.mbl)},
    {"mem", Number(Config.mem)},
    {"mov", Number(Config.mov)},
    {"nch", Number(Config.nch)},
    {"nos", Number(Config.nos)},
    {"nsf", Number(Config.nsf)},
    {"ohc", Number(Config.ohc)},
    {"ove", DialEscape()},
    {"pbs", Text(Config.pbs)},
    {"pes", PrinterString(Config.pes)},
    {"phe", Number(Config.phe)},
    {"pok", Text(Config.pok)},
    {"pol", Number(Config.pol)},
    {"pos", Text(Config.pos)},
    {"ppi", Number(Config.ppi)},
    {"prc", Number(Config.prc)},
    {"pre", Text(Config.pre)},
    {"prf", Text(Config.prf)},
    {"prh", Number(Config.prh)},
    {"prs", Number(Config.prs)},
    {"prt", Number(Config.prt, 0, kMaxPrinterType)},
    {"prw", Number(Config.prw)},
    {"ps1", PrinterString(Config.ps1)},
    {"ps2", PrinterString(Config.ps2)},
    {"ps3", PrinterString(Config.ps3)},
    {"ps4", PrinterString(Config.ps4)},
    {"ps5", PrinterString(Config.ps5)},
    {"psg", Number(Config.psg)},
    {"pss", PrinterString(Config.pss)},
    {"pxl", Number(Config.pxl)},
    {"pxm", Number(Config.pxm)},
    {"pxn", Text(Config.pxn)},
    {"pxp", Text(Config.pxp)},
    {"pxr", Number(Config.pxr)},
    {"pxs", SortOrder()},
    {"reg", Number(Config.reg)},
    {"rem", Number(Config.rem)},
    {"ren", Number(Config.ren)},
    {"ret", RetryList(Config.ret)},
    {"rs1", Text(Config.rs1)},
    {"rs2", Text(Config.rs2)},
    {"rs3", Text(Config.rs3)},
    {"rse", Number(Config.rse)},
    {"rte", Number(Config.rte)},
    {"rtr", RetryList(Config.rtr)},
    {"ses", Number(Config.ses)},
    {"sft", Text(Config.sft)},
    {"sla", SharedPair(/*zero_allowed=*/false)},
    {"slb", SharedPair(/*zero_allowed=*/false)},
    {"sli", SharedPair(/*zero_allowed=*/false)},
    {"svn", ServerName()},
    {"tce", WrittenOnly([] { return std::to_string(kSendGraceSeconds); })},
    {"tok", ToleratedErrors()},
    {"tov", Number(Config.tov)},
    {"trs", Number(Config.trs)},
    {"trx", Number(Config.trx)},
    {"uch", Number(Config.uch)},
    {"usn", Number(Config.usn)},
    {"vdf", Number(Config.vdf)},
    {"vdi", Text(Config.vdi)},
    {"ver", WrittenOnly([] { return __DATE__ " " __TIME__; })},
    {"vga", Number(Config.vga)},
    {"vis", Number(Config.vis)},
    {"vrm", Number(Config.vrm)},
    {"wan", Number(Config.wan)},
    {"wid", Text(Config.wid)},
    {"wls", Number(Config.wls)},
    {"xpf", Number(Config.xpf)},
    {"xpn", WrittenOnly([] { return Format("%s(%d)", XP_Name, CommBuffSize); })},
    {"cpr", Number(Config.cpr)},
    {"cqd", Number(Config.cqd)},
    {"sls", SharedPair(/*zero_allowed=*/true)},
    {"slx", SharedPair(/*zero_allowed=*/true)},
    {"slp", SharedPair(/*zero_allowed=*/true)},
    {"zzz", Number(Config.zzz)},
};
// Raise or lower this along with the table, so that a line lost or doubled in editing stops the
// build.
static_assert(std::size(KeywordTable) == 147);

// What reading the file had to say. The log is not open yet while it is read.
std::vector<std::string> complaints;

// The attribute has the compiler check the arguments against the format, which is the first
// parameter, with the values starting at the second.
[[gnu::format(printf, 1, 2)]] void Complain(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatList(format, arguments);
  va_end(arguments);
  // The line may quote the file's bytes, and a control character would steer the screen.
  complaints.push_back(WithoutControls(text));
  // Printed through "%s", because the text may hold percent signs from the file, which must not be
  // taken for a format.
  Print("%s\n", complaints.back().c_str());
}

}  // namespace

// Sets the values that depend on where and how the server was started. It overwrites without
// looking, so after ReadConfig it would undo the file's settings.
void PresetConfig() {
  Config.dba = Config.dbp = Config.dbu = Config.pxn = Config.lib = Config.sft = ServerDir;
  Config.hpp = Format("-F%c:\\TD\\TYPE\\", ServerDir[0]);
  // The setting starts from the counter here; when the file has a "cmd" line, NumberAlsoFor goes
  // the other way and sets the counter from the setting.
  Config.cmd = Commands;
  Boards[kMessageBoard].cas_id = kAbsentBoardId;
  Boards[1].cas_id = kBoardIdBase + 1;
  Boards[kMessageBoard].mode = Boards[1].mode = kBoardSendsAndAnswers;
  // One board, until a board list in the file gives another number.
  BoardCount = Boards[1].board = 1;
}

// False means only that the key is unknown. A bad value still returns true, since it has been
// reported here and the caller would otherwise call the keyword unknown as well.
bool SetConfigValue(std::string_view key, std::string_view value) {
  const auto found = std::ranges::find(KeywordTable, key, &Keyword::key);
  if (found == std::end(KeywordTable)) return false;
  if (!found->setting.read(value)) {
    // `key` and `value` are views into a longer line without a NUL of their own, so "%s" needs
    // copies. The write() comes after the failed read and shows what is really in force, for a
    // board list including the items that were good.
    Complain("Bad value: '%s=%s' in TALVEX.CFG, using '%s'", std::string(key).c_str(),
             std::string(value).c_str(), found->setting.write().c_str());
  }
  return true;
}

void ReadConfig() {
  const auto lines = dos::ReadLines(kConfigFile);
  if (!lines) {
    Complain("Could not open configuration file TALVEX.CFG");
    // A missing file is allowed only when the options ask for one to be created; the values set so
    // far then stand.
    if (!Options.create) FatalExit(kFatalNoConfigFile);
    return;
  }
  // Lines take effect in file order, so of two lines with the same key the later one wins.
  for (const std::string& line : *lines) {
    const std::string_view text = TrimRight(line, " ");
    // "buf=20" has its first '=' at position 3, which gives the key "buf" and the value "20"; a
    // further '=' would belong to the value. The position is tested first, so the second substr
    // never starts behind the end of the text, and "buf=" gives an empty value.
    const bool known = text.find('=') == kKeyLength &&
                       SetConfigValue(text.substr(0, kKeyLength), text.substr(kKeyLength + 1));
    // Quotes the line as it was read, before the spaces at its end were trimmed.
    if (!known) Complain("Unknown keyword: '%s' in TALVEX.CFG", line.c_str());
  }
}

// Leaves the list empty, so each complaint is handed over once.
std::vector<std::string> TakeConfigComplaints() { return std::exchange(complaints, {}); }

void WriteConfig() {
  std::string text;
  // The text comes from the table alone: every key is written, also those that the file did not
  // have, and lines with unknown keywords are not carried over.
  for (const auto& [key, setting] : KeywordTable) {
    text += std::string(key) + "=" + setting.write() + "\n";
  }
  dos::WriteTextFile(kConfigFile, text);
}

void SetColourScheme(int scheme) {
  // A fresh ServerConfig supplies the built-in colours, so they are kept in one place. A scheme
  // other than 0 or 1 changes nothing.
  if (scheme == 0) Config.col = ServerConfig{}.col;
  if (scheme == 1) Config.col = {0x07, 0x70, 0x70, 0x87};
}

bool CheckWidthFile() {
  constexpr size_t kOptionLength = 2;  // "-W"
  // The length is tested first because substr throws when it starts behind the end of the text.
  // With the option alone there is no file name, and the answer is false without a look at the
  // disk; "-WABC" looks for ABC in the directory Config.sft.
  return Config.wid.size() > kOptionLength &&
         dos::IsFile(dos::JoinPath(Config.sft, Config.wid.substr(kOptionLength)));
}

#include "platform/pcl/parser.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace pcl {
namespace {

constexpr char kEscape = '\033';
constexpr std::string_view kExitSequence = "\033%-12345X";
constexpr std::string_view kPjlPrefix = "@PJL";
constexpr std::string_view kPjlEnter = "@PJLENTERLANGUAGE=";
constexpr std::string_view kPjlSet = "@PJLSET";
// What may stand between two jobs without being a job.
constexpr std::string_view kPadding{"\0\004\r\n\t ", 6};
// How PostScript, PDF and PCL XL begin.
constexpr std::string_view kOtherLanguages[] = {"%!", "%PDF-", ") HP-PCL XL", "( HP-PCL XL"};

constexpr size_t kLookAhead = 64;
constexpr size_t kLongestText = 256;
constexpr size_t kLongestPjlLine = 256;
constexpr double kLargestValue = 4 * 1024 * 1024;  // and so the most data that a command has

// The control codes of text and of PCL: backspace to shift in, the end of a DOS file, and escape.
constexpr std::string_view kTextControls = "\b\t\n\v\f\r\016\017\032\033";

// A PC's text may hold a few others: its section and paragraph signs are among them. Many of them
// at the start of a job are the bytes of an image, an archive, a program or a host-based printer's
// data, none of which may go out as pages of characters.
constexpr long kLeastBinaryBytes = 8;

bool IsBinary(char c) {
  return static_cast<uint8_t>(c) < ' ' && kTextControls.find(c) == std::string_view::npos;
}

// A stretch of text that is mostly such codes is another printer's data read as text: its dots,
// or commands made of control codes. NUL counts for nothing either way, since many print files
// are padded with it.
bool MostlyControlCodes(std::string_view text) {
  const auto binary = std::ranges::count_if(text, IsBinary) - std::ranges::count(text, '\0');
  const auto other = std::ranges::ssize(text) - std::ranges::count(text, '\0') - binary;
  return binary >= kLeastBinaryBytes && binary > other;
}

// What another printer's language looks like to a PCL printer. PCL 5 has these few sequences of
// two characters (reset, clear the margins, half a line feed, display functions on and off, self
// test), and opens its parameterised ones with these characters only; of those, "&" and "*" always
// name a group and "%" never does. Epson's, IBM's and Canon's escapes and a DEC terminal's
// graphics fall outside that at once.
constexpr std::string_view kTwoCharacterCommands = "E9=YZz";
constexpr std::string_view kParameterisedCommands = "%&()*";
constexpr std::string_view kGroupedCommands = "&*";
constexpr std::string_view kLanguageCommands = "ABX";  // of "%": enter PCL, HP-GL/2, exit

bool IsParameterised(int c) { return c >= '!' && c <= '/'; }
bool EndsSequence(int c) { return c >= '@' && c <= '^'; }
bool ContinuesSequence(int c) { return c >= '`' && c <= '~'; }

// By convention "W" announces data, which is how an unknown command's are skipped.
bool CarriesData(uint32_t code) {
  return ((code & 0xFF) == 'W' && code != Code("&kW")) || code == Code("*bV") ||
         code == Code("&pX");
}

}  // namespace

Parser::Parser(dos::Handle file, Bytes buffer, Progress& progress)
    : file_(file), buffer_(buffer), progress_(progress) {}

std::string_view Parser::Ahead(size_t wanted) {
  if (end_ - begin_ < wanted && progress_.going()) {
    std::shift_left(buffer_.begin(), buffer_.begin() + end_, begin_);
    end_ -= std::exchange(begin_, 0);
    const int32_t count = dos::Read(file_, buffer_.subspan(end_));
    if (count < 0) progress_.Fail(Error::kCannotRead);
    end_ += std::max(count, 0);
    progress_.Work(count / 256);
  }
  return AsText(buffer_.subspan(begin_, end_ - begin_));
}

int Parser::Peek() { return begin_ < end_ || !Ahead().empty() ? buffer_[begin_] : kEnd; }

void Parser::Take(size_t count) {
  begin_ += count;
  progress_.status().consumed += count;
}

bool Parser::LooksLikePlainText() { return Ahead().find(kEscape) == std::string_view::npos; }

bool Parser::Next(Command& command) {
  while (progress_.going() && Peek() != kEnd) {
    progress_.Work(1);
    command.value = 0;
    command.relative = false;
    command.data.clear();

    if (between_jobs_) {
      if (ReadJobControl(command)) return true;
    } else if (group_) {
      if (ReadParameter(command)) return true;
    } else if (Peek() == kEscape) {
      if (ReadEscape(command)) return true;
    } else {
      ReadText(command);
      return true;
    }
  }
  return false;
}

// Takes a line of PJL, or decides which language follows. True when the line is a setting.
bool Parser::ReadJobControl(Command& command) {
  const std::string_view ahead = Ahead(kLookAhead).substr(0, kLookAhead);
  const std::string_view start = TrimLeft(ahead, kPadding);
  if (!start.starts_with(kPjlPrefix)) {
    const auto begins = [&](std::string_view signature) { return start.starts_with(signature); };
    const std::string_view opening = start.substr(0, start.find(kEscape));
    if (std::ranges::any_of(kOtherLanguages, begins) ||
        std::ranges::count_if(opening, IsBinary) >= kLeastBinaryBytes) {
      SkipOtherLanguage();
    }
    between_jobs_ = false;
    return false;
  }

  Take(ahead.size() - start.size());
  const std::string line = ReadPjlLine();
  if (line.starts_with(kPjlEnter)) {
    const std::string_view language = std::string_view(line).substr(kPjlEnter.size());
    if (language != "PCL" && !language.starts_with("PCL5")) SkipOtherLanguage();
    between_jobs_ = false;
  }
  if (!line.starts_with(kPjlSet)) return false;
  command.code = Command::kPjlSetting;
  command.data = line.substr(kPjlSet.size());
  return true;
}

std::string Parser::ReadPjlLine() {
  std::string line;
  for (int c; (c = Peek()) != kEnd && c != kEscape;) {
    Take();
    if (c == '\n') break;
    if (c > ' ' && line.size() < kLongestPjlLine) line += ToUpper(static_cast<char>(c));
  }
  return line;
}

void Parser::SkipOtherLanguage() {
  progress_.Omit(Error::kOtherLanguage);
  for (std::string_view ahead; !(ahead = Ahead(kExitSequence.size())).empty();) {
    if (ahead.starts_with(kExitSequence)) return;
    Take(std::min(ahead.find(kEscape, 1), ahead.size()));
  }
}

// Nothing of such a job may be printed: its pages would be a stranger's commands as characters.
void Parser::RefuseOtherLanguage() { progress_.Fail(Error::kOtherLanguage); }

void Parser::ReadText(Command& command) {
  const std::string_view ahead = Ahead().substr(0, kLongestText);
  command.code = Command::kText;
  command.data = ahead.substr(0, ahead.find(kEscape));
  Take(command.data.size());
  if (MostlyControlCodes(command.data)) RefuseOtherLanguage();
}

// True for a whole command of two characters; a longer one is only begun.
bool Parser::ReadEscape(Command& command) {
  Take();
  const int first = Peek();
  if (first == kEnd) return false;
  if (first < '!' || first > '~') {
    RefuseOtherLanguage();
    return false;
  }
  Take();
  if (!IsParameterised(first)) {
    if (kTwoCharacterCommands.find(first) == std::string_view::npos) RefuseOtherLanguage();
    command.code = first;
    return true;
  }
  if (kParameterisedCommands.find(first) == std::string_view::npos) RefuseOtherLanguage();
  const int second = Peek();
  const bool grouped = ContinuesSequence(second);
  group_ = grouped ? first << 8 | second : first;
  if (grouped) Take();
  if (grouped ? first == '%' : kGroupedCommands.find(first) != std::string_view::npos) {
    RefuseOtherLanguage();
  }
  return false;
}

// False when the sequence breaks off.
bool Parser::ReadParameter(Command& command) {
  const uint32_t group = *std::exchange(group_, std::nullopt);
  ReadValue(command);
  int last = Peek();
  if (ContinuesSequence(last)) {
    group_ = group;
    last -= 'a' - 'A';
  }
  if (!EndsSequence(last)) {
    // Some drivers end a sequence with a parameter in lower case, and the printer lets the next
    // escape end it.
    if (last != kEnd && last != kEscape) RefuseOtherLanguage();
    return false;
  }
  Take();
  if (group == '%' && kLanguageCommands.find(static_cast<char>(last)) == std::string_view::npos) {
    RefuseOtherLanguage();
  }

  command.code = group << 8 | last;
  if (CarriesData(command.code)) ReadData(command);
  if (command.code == Code("%X") && command.number() == kUniversalExit) between_jobs_ = true;
  return true;
}

void Parser::ReadValue(Command& command) {
  while (Peek() == ' ') Take();
  const int sign = Peek();
  command.relative = sign == '+' || sign == '-';
  if (command.relative) Take();

  double value = 0;
  for (; IsDigit(Peek()); Take()) value = std::min(value * 10 + (Peek() - '0'), kLargestValue);
  if (Peek() == '.') {
    Take();
    // Only four decimals count, which also keeps every quotient finite.
    for (int divisor = 10; IsDigit(Peek()); Take()) {
      if (divisor > 10'000) continue;
      value += static_cast<double>(Peek() - '0') / divisor;
      divisor *= 10;
    }
  }
  command.value = sign == '-' ? -value : value;
}

void Parser::ReadData(Command& command) {
  if (command.value >= kLargestValue) return progress_.Fail(Error::kTooComplex);
  for (size_t left = std::max(command.number(), 0); left > 0;) {
    const std::string_view piece = Ahead().substr(0, left);
    if (piece.empty()) return progress_.Omit(Error::kTruncated);
    command.data += piece;
    Take(piece.size());
    left -= piece.size();
  }
}

}  // namespace pcl

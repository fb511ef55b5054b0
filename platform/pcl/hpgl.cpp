/*
 * Splits a stream of HP-GL/2 into instructions and passes each one to obey_. Read is a state
 * machine over single characters whose state outlives the call, so an instruction may be spread
 * over several calls. Finish completes one that the end of the data left open.
 */
#include "platform/pcl/hpgl.h"

#include <cmath>
#include <cstdlib>

#include "base/text.h"

namespace pcl {
namespace {

// A longer instruction is no drawing that a printer could hold.
constexpr size_t kLongestInstruction = 1 << 20;

bool IsSeparator(char c) { return c == ',' || c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void HpglReader::Read(std::string_view instructions) {
  for (size_t i = 0; i < instructions.size() && progress_.going(); ++i) {
    const char c = instructions[i];
    switch (state_) {
      case kBetween:
        if (IsLetter(c)) {
          first_letter_ = ToUpper(c);
          state_ = kSecondLetter;
        }
        break;
      case kSecondLetter:
        if (IsLetter(c)) {
          // Both letters are packed into one number, capitals throughout: "pd" becomes 0x5044, the
          // form that the switch in Begin compares.
          Begin(static_cast<uint16_t>(first_letter_ << 8 | ToUpper(c)));
        } else {
          state_ = kBetween;
        }
        break;
      case kParameters:
        if (c == '"') in_quotes_ = !in_quotes_;
        if (!in_quotes_ && (c == ';' || IsLetter(c))) {
          Complete();
          // The letter is read again as the start of a mnemonic. At index 0 the unsigned i wraps,
          // and the loop's increment brings it back to 0.
          if (c != ';') --i;  // the next mnemonic
        } else {
          parameters_ += c;
        }
        break;
      case kLabel:
        // Semicolons and letters are plain text in a label; only the terminator ends it.
        if (c == terminator_) {
          if (terminator_printed_) instruction_.text += c;
          Complete();
        } else {
          instruction_.text += c;
        }
        break;
      case kEncoded:
        if (c == ';') {
          Complete();
        } else {
          instruction_.text += c;
        }
        break;
      case kCharacter:
        // The first character is taken literally, even a letter, and parameters may follow:
        // "DT*,1;" gives the text * and the number 1. "DT;" leaves has_text false.
        if (c != ';') {
          instruction_.text = c;
          instruction_.has_text = true;
          state_ = kParameters;
        } else {
          Complete();
        }
        break;
    }
    if (parameters_.size() + instruction_.text.size() > kLongestInstruction) {
      progress_.Fail(Error::kTooComplex);
    }
  }
  progress_.Work(static_cast<int64_t>(instructions.size() / 8));
}

void HpglReader::Finish() {
  // Half a mnemonic is dropped, while an instruction whose terminator never came is still obeyed.
  if (state_ != kBetween && state_ != kSecondLetter) Complete();
  state_ = kBetween;
}

void HpglReader::Begin(uint16_t mnemonic) {
  instruction_ = {mnemonic, {}, {}, false};
  parameters_.clear();
  in_quotes_ = false;
  switch (mnemonic) {
    case Mnemonic("LB"):
      state_ = kLabel;
      break;
    case Mnemonic("PE"):
      state_ = kEncoded;
      break;
    case Mnemonic("DT"):
    case Mnemonic("SM"):
      state_ = kCharacter;
      break;
    default:
      state_ = kParameters;
  }
}

// What is no number ends the list.
void HpglReader::ReadNumbers() {
  const char* at = parameters_.c_str();
  const char* const end = at + parameters_.size();
  while (at < end) {
    while (at < end && IsSeparator(*at)) ++at;
    // Runs of separators count as one, so "10,,20" gives 10 and 20. A quoted string ends the
    // numbers.
    if (at == end || *at == '"') break;
    char* after = nullptr;
    const double number = std::strtod(at, &after);
    if (after == at || !std::isfinite(number)) break;
    instruction_.numbers.push_back(number);
    at = after;
  }
}

void HpglReader::Complete() {
  ReadNumbers();
  state_ = kBetween;
  progress_.Work(1 + static_cast<int64_t>(instruction_.numbers.size() / 4));
  obey_(instruction_);
}

}  // namespace pcl

// Cuts HP-GL/2 into instructions: a mnemonic of two letters and its parameters, or for a label its
// text. The instructions come in pieces that may end anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pcl/progress.h"

namespace pcl {

// Two letters in upper case: Mnemonic("PD").
constexpr uint16_t Mnemonic(std::string_view letters) {
  return static_cast<uint16_t>(letters[0] << 8 | letters[1]);
}

inline constexpr char kDefaultTerminator = '\003';

// A parameter as a whole number; one too large for any instruction stays too large, but defined.
constexpr int Whole(double number) {
  constexpr double kLargest = 1 << 30;
  return static_cast<int>(number < -kLargest ? -kLargest : number > kLargest ? kLargest : number);
}

struct Instruction {
  uint16_t mnemonic = 0;
  std::vector<double> numbers;
  // A label's characters, the coded points of PE, the terminator of DT or the character of SM.
  std::string text;
  bool has_text = false;  // DT and SM may have none
};

class HpglReader {
 public:
  using Obey = std::function<void(const Instruction&)>;
  HpglReader(Progress& progress, Obey obey) : progress_(progress), obey_(std::move(obey)) {}

  void Read(std::string_view instructions);
  // The end of HP-GL/2: what is pending is obeyed as it stands.
  void Finish();
  // What ends a label; DT changes it.
  void SetTerminator(char terminator, bool printed) {
    terminator_ = terminator;
    terminator_printed_ = printed;
  }
  void Reset() {
    state_ = kBetween;
    SetTerminator(kDefaultTerminator, false);
  }

 private:
  enum State { kBetween, kSecondLetter, kParameters, kLabel, kEncoded, kCharacter };

  void Begin(uint16_t mnemonic);
  void ReadNumbers();
  void Complete();

  Progress& progress_;
  Obey obey_;
  State state_ = kBetween;
  char first_letter_ = 0;
  bool in_quotes_ = false;
  std::string parameters_;
  Instruction instruction_;
  char terminator_ = kDefaultTerminator;
  bool terminator_printed_ = false;
};

}  // namespace pcl

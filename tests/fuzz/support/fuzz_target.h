// What a fuzz target defines, and the means to take its input apart.
//
// A target that is started with --seeds=DIRECTORY writes its seeds there before libFuzzer reads
// that directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace fuzz {

// ---- Each target defines these two

// Called once. Prepares what all inputs share, and returns well-formed inputs to start from.
std::vector<std::string> SetUp();
void Run(std::string_view input);

// For a target whose every input is dear and whose seeds can follow one another: SetUp() sets this,
// and each mutation then also adds up to so many seeds, themselves mutated.
inline int SeedsPerMutation = 0;

// ---- Findings

// Besides this, a finding is a sanitizer's report, a failed GoogleTest expectation, or a hang.
void Require(bool holds, const char* what);

// Runs `body` in a child process, for code that cannot start twice or that ends the program, and
// lets libFuzzer see what it reached there. Any exit is a finding unless `may_exit` accepts its
// code.
void Isolated(const std::function<void()>& body, bool (*may_exit)(int code) = nullptr);

// ---- An input as a sequence of steps. Past its end it reads as zeros.

class Script {
 public:
  explicit Script(std::string_view input) : rest_(input) {}

  bool done() const { return rest_.empty(); }
  bool Holds(std::string_view text) const { return rest_.find(text) != rest_.npos; }
  uint8_t Byte() { return Load<uint8_t>(AsBytes(Take(1))); }
  uint16_t Word() { return Load<le16>(AsBytes(Take(2))); }
  // Up to the next separator, so that a mutation can change its length and spoil nothing else.
  std::string_view Field();

 private:
  std::string_view Take(size_t count);

  std::string_view rest_;
};

// The same three, for seeds.
std::string Byte(int value);
std::string Word(int value);
std::string Field(std::string_view contents);

template <Record T>
std::string Raw(const T& record) {
  return std::string(AsText(BytesOf(record)));
}

}  // namespace fuzz

// The telephone line: a host directory with a directory for each number, and in that one for each
// call. Calls are named here by their path below the line, "number/name".
//
// Others write there too, so no link is followed into a call, and nothing that it holds is
// trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace gfax::line {

inline constexpr int kMaxFiles = 998;  // pages or files of one call

// What call.txt says.
struct CallInfo {
  bool file_transfer = false;
  std::string csid{};
  std::string addressee{};
};

// ---- Calling

struct Answer {
  enum Kind { kFax, kBusy, kNoAnswer, kBroken, kVoice, kHang, kCode } kind = kFax;
  uint16_t code = 0;
};
// Uses up the first line of the number's script. Nothing when the line is out of order.
std::optional<Answer> Dial(std::string_view number);

// A call that is being written. Unless it is delivered, it goes again without a trace.
class Draft {
 public:
  Draft(std::string_view number, CallInfo info);
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  ~Draft();

  // Adds to the page or file `n` (from 1).
  bool Append(int n, ConstBytes data, bool last_part);
  bool Deliver();

 private:
  std::string number_;
  std::string call_;
  CallInfo info_;
  bool pending_;  // the directory is there, under its hidden name
};

// Those that an earlier run of this PC left unfinished.
void RemoveOldDrafts();

// ---- Answering

// In name order.
std::vector<std::string> WaitingCalls(std::string_view number);

struct Contents {
  CallInfo info;
  std::vector<std::string> files;  // in order
  bool complete = true;            // else there is a gap among them, or more than kMaxFiles
};
std::optional<Contents> Inspect(const std::string& call);
// Fewer bytes than `most` at the end of the file.
std::optional<std::string> Read(const std::string& call, std::string_view file, uint64_t position,
                                size_t most);

// A call is taken by renaming it to a hidden name: just one taker can do that, and after a stop
// the name tells whether it was done.
std::string TakenName(std::string_view number, uint32_t ticket);
bool Take(const std::string& call, const std::string& taken_name);
// Nothing when it cannot be told.
std::optional<bool> Exists(const std::string& call);
void Remove(const std::string& call);

}  // namespace gfax::line

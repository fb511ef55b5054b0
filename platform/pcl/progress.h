// How a conversion is getting on. All work is counted here: that is what lets the host have its
// turn at even intervals, and what ends a file that would keep the converter busy for ever.
#pragma once

#include <cstdint>

#include "platform/pcl/converter.h"

namespace pcl {

class Progress {
 public:
  Progress(PclStatus& status, const Host& host) : status_(status), host_(host) {}

  // A unit is about what it costs to print one character.
  void Work(int64_t units) {
    work_ += units;
    if (work_ >= next_step_) Step();
  }
  void CallHost();

  // Something could not be drawn; the rest still is.
  void Omit(Error error) { Note(Result::kIncomplete, error); }
  // Nothing more can be done.
  void Fail(Error error) { Note(Result::kFailed, error); }

  bool going() const { return result_ == Result::kDone || result_ == Result::kIncomplete; }
  Result result() const { return result_; }
  PclStatus& status() { return status_; }

 private:
  void Step();
  void Note(Result result, Error error);

  PclStatus& status_;
  const Host& host_;
  Result result_ = Result::kDone;
  int64_t work_ = 0;
  int64_t next_step_ = 0;
  int steps_since_call_ = 0;
};

}  // namespace pcl

#include "platform/pcl/progress.h"

namespace pcl {
namespace {

constexpr int kUnitsPerStep = 100;

// A real document needs a small fraction of this.
constexpr int64_t kBaseAllowance = 3'000'000;
constexpr int64_t kAllowancePerByte = 50;
constexpr int64_t kAllowancePerPage = 200'000;

}  // namespace

void Progress::Step() {
  next_step_ = work_ + kUnitsPerStep;
  ++status_.steps;
  if (work_ >
      kBaseAllowance + kAllowancePerByte * status_.consumed + kAllowancePerPage * status_.pages) {
    Fail(Error::kTooComplex);
  }
  if (++steps_since_call_ > status_.interval) CallHost();
}

void Progress::CallHost() {
  steps_since_call_ = 0;
  if (going() && !host_.idle(status_)) result_ = Result::kStopped;
}

void Progress::Note(Result result, Error error) {
  if (!going() || result == result_) return;
  result_ = result;
  // The first thing that went wrong is usually the cause of the rest.
  if (status_.error_type == Error::kNone) status_.error_type = error;
}

}  // namespace pcl

// How a host call's failure becomes a DOS error or a critical error. Inside the PC layer only.
#pragma once

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/pc/dos.h"
#include "platform/pc/faults.h"

namespace dos {

// Records the error for LastError(). Always false.
bool Fail(Error error);
// The same for a call that has a value to return.
inline std::nullopt_t FailWithNothing(Error error) {
  Fail(error);
  return std::nullopt;
}

// The errno with which a test wants this attempt to fail, or 0.
int InjectedErrno(pc::FileOp op, std::string_view path);

// Whether a call that failed with `host_errno` is to be made again. If not, its error is recorded.
bool RetryAfter(int host_errno, pc::FileOp op, std::string_view path);
bool RetryAfterDeviceError();

// Makes a host call, which fails with -1 and errno, for as long as it is to be retried.
template <typename Call>
auto Attempt(pc::FileOp op, std::string_view path, Call call) -> decltype(call()) {
  for (;;) {
    int error = InjectedErrno(op, path);
    if (error == 0) {
      if (const auto result = call(); result != -1) return result;
      error = errno;
    }
    if (!RetryAfter(error, op, path)) return -1;
  }
}

}  // namespace dos

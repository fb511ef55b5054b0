// Conveniences over DOS handles: a handle that closes itself, and files taken whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/dos.h"

namespace dos {

class File {
 public:
  File() = default;
  explicit File(Handle handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  File& operator=(File other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~File() { Close(); }

  explicit operator bool() const { return handle_ != kNoHandle; }
  Handle handle() const { return handle_; }
  bool Close() { return handle_ == kNoHandle || dos::Close(std::exchange(handle_, kNoHandle)); }

 private:
  Handle handle_ = kNoHandle;
};

// True only when every byte was moved. Writing no bytes does not cut the file.
bool ReadExactly(Handle handle, Bytes buffer);
bool WriteExactly(Handle handle, ConstBytes data);
bool ReadAt(Handle handle, int32_t position, Bytes buffer);
bool WriteAt(Handle handle, int32_t position, ConstBytes data);

std::optional<std::string> ReadWholeFile(std::string_view path);
// The old contents survive until the new are whole and on the disk.
bool WriteWholeFile(std::string_view path, ConstBytes data);

// Text mode: on the disk a line ends in CR LF, and a Ctrl-Z ends the file.
std::optional<std::string> ReadTextFile(std::string_view path);
std::optional<std::vector<std::string>> ReadLines(std::string_view path);  // without line ends
bool WriteTextFile(std::string_view path, std::string_view text);          // as WriteWholeFile
std::string WithCrLf(std::string_view text);

}  // namespace dos

// Where the driver's files are: the GFAX variables of the environment say so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gfax {

enum FileKind { kQueueFileKind = 1 };  // the kinds after it have variables of their own

enum FindResult : uint16_t {
  kFound = 0,
  kVariableNotSet = 1032,
  kNotInDirectory = 1033,  // the path is still given
  kNotFound = 1034,
  kUnknownKind = 1035,
  kNotRegularFile = 1036,
};

struct Location {
  FindResult result;
  std::string path{};
};
// A name with a drive or a directory of its own is taken as it is.
Location FindFile(int kind, std::string_view name);

// The queue file that the driver keeps. Another than its usual one must be named before it loads.
std::string QueuePath();
void SetQueueName(std::string_view name);

// The directory that GFAX names, without white space at its end; empty when it is not set.
std::string DriverDir();

}  // namespace gfax

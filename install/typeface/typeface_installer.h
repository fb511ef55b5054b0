// Builds the index through which the server's PCL converter finds the typeface libraries.
#pragma once

#include <functional>
#include <string_view>

inline constexpr char kDefaultTypefaceDir[] = "C:\\TD\\TYPE";

enum class TypefaceFailure {
  kNone = 0,
  kBadDirectory = 1,
  kCannotList = 2,
  kNoTypefaces = 3,
  kCannotReadList = 5,
  kCannotInstall = 6,
  kCannotSynchronize = 7,
};

// Indexes every library in the directory, or in the default one when that is empty. A failure may
// leave it the current directory.
TypefaceFailure InstallTypefaces(std::string_view directory);

// The same as a step of the installation, which goes on after a failure has been shown.
void TypefaceStep(std::string_view directory,
                  const std::function<void(std::string_view text)>& show_message);

// The installer from its welcome screen to its last: the order of the screens and the steps.
#pragma once

#include <string_view>
#include <vector>

inline constexpr int kInstalled = 0;
inline constexpr int kNotInstalled = 27;  // given up, or failed

// Takes "/bw" and a source drive such as "B:", and returns the program's exit code. The texts must
// have been loaded; it draws on their status screen.
int RunInstaller(const std::vector<std::string_view>& arguments);

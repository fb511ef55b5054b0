// From the number that a workstation submitted to the string that a board dials.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The board's element of key pre or pos.
std::string_view BoardListElement(std::string_view list, int board);

// Nothing for an international number that cannot be split.
std::optional<std::string> TranslateNumber(std::string_view number, int board);

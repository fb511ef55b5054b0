// The installer's colours, its texts with their values put in, and its messages and questions.
// The boxes open on the status screen, so the texts must have been loaded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dist/texts/install.h"
#include "install/ui/boxes.h"
#include "install/ui/resource.h"

enum class Colours { kColour, kMonochrome };
void SelectColours(Colours colours);

inline uint8_t WindowAttr, MessageAttr;

// A value for a "%" in a text. The texts come from a file, and so are never a printf format.
struct TextValue {
  TextValue(const std::string& value) : text(value) {}
  TextValue(char letter) : text(1, letter) {}
  TextValue(std::integral auto number) : text(std::to_string(number)) {}

  std::string text;
};
using TextValues = std::initializer_list<TextValue>;
std::string Text(kq::TextId id, TextValues values = {});

// Writes the lines of `text` one below the other.
inline constexpr int kCentred = -1;
void WriteLines(ui::Screen& window, int col, int row, std::string_view text);

void ShowMessage(std::string_view message);
inline void ShowMessage(kq::TextId id, TextValues values = {}) { ShowMessage(Text(id, values)); }

bool AskYesNo(std::string_view question, ui::Answers answers);

// Where the screens, the progress bar and the release notes appear.
video::Rect MainFrame();

// Runs a program with the terminal to itself. False when it cannot be started.
bool RunProgram(const std::vector<std::string>& arguments);

// Makes a resource block, and a header that names its texts, from sources like this:
//
//   # A comment.
//   section 7
//   kGreeting "Any text, with \n \r \" \\ and \x07"
//     " which may go on"
//   help 517
//     "The help text for that id.\n"
//
// A text's index is its place in its section.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

class Compiler {
 public:
  // False when the source is faulty; error() then names the line.
  bool Add(std::string_view source);
  const std::string& error() const { return error_; }

  // One group with one string table. Nothing when the texts are too long for the format.
  std::optional<std::string> Block() const;
  // C++ constants in namespace `text`.
  std::string Names() const;

 private:
  struct Text {
    std::string name, value;
  };

  bool AddLine(std::string_view line);
  std::optional<std::string> Strings() const;
  std::optional<std::string> Help() const;

  std::map<int, std::vector<Text>> sections_;
  std::map<int, std::string> help_;
  std::vector<Text>* section_ = nullptr;
  std::string* open_text_ = nullptr;  // to which a quoted piece is added
  std::string error_;
};

}  // namespace kq

/*
 * Compiles text sources into the binary KQ block and into a C++ header with the matching text ids.
 * Add reads a source line by line into sections_ and help_, which gather the contents of all
 * sources. Block and Names then work from the same maps, so a constant's section and index fit the
 * block as long as both are made from the same sources.
 */
#include "install/resources/compiler.h"

#include <charconv>

#include "base/format.h"
#include "base/text.h"
#include "install/resources/kq_format.h"

namespace kq {
namespace {

constexpr uint16_t kVersion = 1, kGroupId = 1, kResourceId = 101;

template <Record T>
void Append(std::string& block, const T& record) {
  block += AsText(BytesOf(record));
}

// Accepts nothing but digits that fit 16 bits: an empty string, "12a", "-1" and "65536" all give
// nothing.
std::optional<uint16_t> Number(std::string_view digits, int base) {
  uint16_t value;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, base);
  if (error != std::errc{} || end != digits.end()) return std::nullopt;
  return value;
}

std::optional<std::string> Unquote(std::string_view quoted) {
  // The length test refuses a lone quote, which would otherwise serve as both the first and the
  // last.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  std::string text;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '"') return std::nullopt;
    if (inner[i] != '\\') {
      text += inner[i];
      continue;
    }
    // Catches a piece such as "abc\", whose closing quote belongs to the escape.
    if (++i == inner.size()) return std::nullopt;
    if (inner[i] == 'x') {
      const auto code = Number(inner.substr(i + 1, 2), 16);
      // A zero is refused because it would end the text early in the string table.
      if (code.value_or(0) == 0) return std::nullopt;
      text += static_cast<char>(*code);
      i += 2;
      continue;
    }
    // The two strings run in parallel: 'r' is found at 1, where the second holds the carriage
    // return.
    const size_t escape = std::string_view("nrt\"\\").find(inner[i]);
    if (escape == std::string_view::npos) return std::nullopt;
    text += "\n\r\t\"\\"[escape];
  }
  return text;
}

}  // namespace

bool Compiler::Add(std::string_view source) {
  // A new source cannot go on with the last text or section of the one before. The maps stay, so a
  // number that an earlier source used is refused.
  section_ = nullptr;
  open_text_ = nullptr;
  int number = 0;
  for (std::string_view line : Fields(source, '\n')) {
    ++number;
    if (AddLine(Trim(line))) continue;
    error_ = Format("%d: cannot use this line: %s", number, std::string(line).c_str());
    return false;
  }
  return true;
}

bool Compiler::AddLine(std::string_view line) {
  if (line.empty() || line[0] == '#') return true;
  if (line[0] != '"') {
    const std::string_view word = line.substr(0, line.find(' '));
    line = Trim(line.substr(word.size()));
    if (word == "section" || word == "help") {
      const auto number = Number(line, 10);
      if (!number || (word == "help" ? help_.contains(*number) : sections_.contains(*number)))
        return false;
      section_ = word == "help" ? nullptr : &sections_[*number];
      // Help text follows on lines of its own. With section_ null, a named text inside a help
      // entry is refused.
      open_text_ = word == "help" ? &help_[*number] : nullptr;
      return true;
    }
    if (!section_) return false;
    section_->push_back({std::string(word), ""});
    // Taken anew after each push_back, which may move the section's texts in memory.
    open_text_ = &section_->back().value;
  }
  // Reached both by a continuation line and by the rest of a line that began with a name. A name
  // without a quoted piece therefore fails.
  const auto piece = Unquote(line);
  if (!piece || !open_text_) return false;
  *open_text_ += *piece;
  return true;
}

std::optional<std::string> Compiler::Strings() const {
  std::string firsts, offsets, texts;
  uint16_t strings = 0, sections = 0;
  // A section's strings end where the next section's first number begins. If section 2 has three
  // texts and the next one is 5, the first numbers are 0 0 0 3 3 3, which leaves 3 and 4 empty.
  for (const auto& [number, section] : sections_) {
    // The sections that nobody has filled are empty.
    while (firsts.size() / sizeof(le16) <= static_cast<size_t>(number))
      Append(firsts, le16(strings));
    sections = number + 1;
    for (const Text& text : section) {
      Append(offsets, le16(texts.size()));
      texts += text.value + '\0';
      ++strings;
    }
  }
  const std::string body = firsts + offsets + texts;
  // This also covers the 16-bit numbers above: offsets, counts or section numbers that wrapped
  // belong to a body longer than this limit.
  if (body.size() > UINT16_MAX) return std::nullopt;
  std::string table;
  Append(table, StringTable{static_cast<uint16_t>(body.size()), strings, sections});
  return table + body;
}

std::optional<std::string> Compiler::Help() const {
  std::string ids, lengths, texts;
  // Without help not even the count is written, so that Block sees an empty string and stores
  // offset 0.
  if (!help_.empty()) Append(ids, le16(help_.size()));
  for (const auto& [id, text] : help_) {
    if (text.size() > UINT16_MAX) return std::nullopt;
    Append(ids, le16(id));
    Append(lengths, le16(text.size()));
    texts += text;
  }
  return ids + lengths + texts;
}

std::optional<std::string> Compiler::Block() const {
  const auto strings = Strings();
  const auto help = Help();
  if (!strings || !help) return std::nullopt;
  // The strings follow the header, two groups and two entries: 4 + 8 + 24 = 36 bytes. The second
  // entry and the second group are the zero records that end their lists.
  const uint32_t data_offset = sizeof(Header) + 2 * sizeof(Group) + 2 * sizeof(Entry);
  const uint32_t help_offset = help->empty() ? 0 : data_offset + strings->size();

  std::string block;
  Append(block, Header{kSignature, kVersion});
  Append(block, Group{kGroupId, 0});
  Append(block, Entry{kStringTableType, kResourceId, data_offset, help_offset});
  Append(block, Entry{});
  Append(block, Group{});
  return block + *strings + *help;
}

std::string Compiler::Names() const {
  std::string header =
      "// Made by the build from the file of this name in dist/texts/.\n#pragma once\n\n"
      "#include \"install/resources/kq_format.h\"\n\nnamespace text {\n";
  for (const auto& [number, section] : sections_) {
    for (size_t index = 0; index < section.size(); ++index) {
      // The index counts within the section, so a first text kGreeting of section 7 becomes
      // kGreeting{7, 0}. Moving a text in its source changes the ids after it.
      header += Format("inline constexpr kq::TextId %s{%d, %zu};\n", section[index].name.c_str(),
                       number, index);
    }
  }
  return header + "}  // namespace text\n";
}

}  // namespace kq

/*
 * Builds whole-file and text operations on the handle calls. Reading goes from ReadWholeFile
 * through ReadTextFile to ReadLines, and writing from WriteTextFile through WithCrLf to
 * WriteWholeFile, which fills a draft and then puts it in place of the target.
 */
#include "platform/pc/file.h"

#include "base/text.h"
#include "platform/pc/drives.h"
#include "platform/pc/host_errors.h"

namespace dos {
namespace {

constexpr char kCtrlZ = 0x1A;

// "QUEUE.DAT" is written as "QUEUE.DA~".
std::string DraftName(std::string path) {
  // A name that already ends in "~" gets a second one, so that the draft never has the target's
  // own name.
  if (path.back() != '~' && path.size() > 4 && path[path.size() - 4] == '.') path.pop_back();
  return path + '~';
}

}  // namespace

bool ReadExactly(Handle handle, Bytes buffer) { return Read(handle, buffer) == std::ssize(buffer); }

bool WriteExactly(Handle handle, ConstBytes data) {
  return data.empty() || Write(handle, data) == std::ssize(data);
}

bool ReadAt(Handle handle, int32_t position, Bytes buffer) {
  return Seek(handle, position) >= 0 && ReadExactly(handle, buffer);
}

bool WriteAt(Handle handle, int32_t position, ConstBytes data) {
  return Seek(handle, position) >= 0 && WriteExactly(handle, data);
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  const File file(Open(path, kRead | kDenyNone));
  const int32_t length = file ? Length(file.handle()) : -1;
  if (length < 0) return std::nullopt;
  std::string contents(length, '\0');
  const int32_t count =
      Read(file.handle(), {reinterpret_cast<uint8_t*>(contents.data()), contents.size()});
  if (count < 0) return std::nullopt;
  // The file may have given fewer bytes than Length promised.
  contents.resize(count);
  return contents;
}

bool WriteWholeFile(std::string_view path, ConstBytes data) {
  const auto place = Locate(path);
  if (!place) return false;
  const std::string draft = DraftName(place->full);
  File file(Create(draft));
  if (!file) return false;
  // The order matters: the draft is committed and closed before it takes the target's name, so
  // that name never stands for half-written data.
  if (WriteExactly(file.handle(), data) && Commit(file.handle()) && file.Close() &&
      Replace(draft, path)) {
    return CommitName(path);
  }
  // Kept before Delete, which may record an error of its own.
  const Error why = LastError();
  Delete(draft);
  return Fail(why);
}

std::optional<std::string> ReadTextFile(std::string_view path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  // Without a Ctrl-Z find returns npos, and the min keeps the whole text.
  text->resize(std::min(text->find(kCtrlZ), text->size()));
  std::erase(*text, '\r');
  return text;
}

std::optional<std::vector<std::string>> ReadLines(std::string_view path) {
  const auto text = ReadTextFile(path);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string_view line : Fields(*text, '\n')) lines.emplace_back(line);
  // "A\nB\n" splits into "A", "B" and an empty field that is no line.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string WithCrLf(std::string_view text) {
  std::string result;
  for (char c : text) {
    // Expects bare line feeds; text that already has CR LF would get a second CR.
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

bool WriteTextFile(std::string_view path, std::string_view text) {
  return WriteWholeFile(path, AsBytes(WithCrLf(text)));
}

}  // namespace dos

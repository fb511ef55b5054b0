#include "install/ui/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/pc/executable.h"
#include "platform/pc/file.h"

namespace ui {
namespace {

constexpr std::string_view kSharedFile = "DRUMO.RSC";

struct HelpIndex {
  std::vector<le16> ids, lengths;
  int32_t texts_position;
};

struct ResourceTable {
  std::vector<le16> sections, offsets;
  std::string texts;
  dos::Handle file = dos::kNoHandle;  // stays open for the help texts
  std::optional<int64_t> help_position;
  std::optional<HelpIndex> help;
};

ResourceTable loaded;
std::string last_path;  // that was tried
int highest_error = 0;

bool NoteResError(ResError code) {
  highest_error = std::max<int>(highest_error, code);
  return false;
}

[[noreturn]] void Fail() {
  video::CloseDisplay();
  std::printf("Error opening resource file\n%s\n", last_path.c_str());
  std::exit(highest_error);
}

bool SeekExactly(dos::Handle file, int64_t position) {
  return position <= dos::Length(file) && dos::Seek(file, position) == position;
}

template <Record T>
bool ReadRecord(dos::Handle file, T& record) {
  return dos::ReadExactly(file, BytesOf(record));
}

template <typename Container>
bool ReadAll(dos::Handle file, Container& into, size_t count) {
  into.resize(count);
  return dos::ReadExactly(file, {reinterpret_cast<uint8_t*>(into.data()), count * sizeof into[0]});
}

std::optional<kq::Entry> FindEntry(dos::Handle file, const ResourceQuery& query) {
  for (kq::Group group; ReadRecord(file, group) && group.id != 0;) {
    if (query.group != 0 && group.id != query.group) {
      if (group.size < sizeof group) break;
      dos::Seek(file, group.size - sizeof group, dos::Origin::kCurrent);
      NoteResError(kResOtherGroup);
      continue;
    }
    for (kq::Entry entry;;) {
      if (!ReadRecord(file, entry)) return std::nullopt;
      if (entry.type == 0) break;
      const bool id_wanted = entry.id >= query.lowest_id && entry.id <= query.highest_id;
      if (entry.type == query.type && id_wanted) return entry;
      NoteResError(entry.type == query.type ? kResOtherId : kResOtherType);
    }
  }
  return std::nullopt;
}

bool ReadStrings(dos::Handle file, int64_t position, ResourceTable& table) {
  kq::StringTable header;
  if (!SeekExactly(file, position) || !ReadRecord(file, header)) return false;
  const int text_size = header.size - (header.sections + header.strings) * int{sizeof(le16)};
  if (text_size < 0 || !ReadAll(file, table.sections, header.sections) ||
      !ReadAll(file, table.offsets, header.strings) || !ReadAll(file, table.texts, text_size)) {
    return false;
  }
  return std::ranges::all_of(table.sections, [&](int first) { return first <= header.strings; }) &&
         std::ranges::all_of(table.offsets, [&](size_t offset) {
           return table.texts.find('\0', offset) != std::string::npos;
         });
}

bool ReadBlock(dos::Handle file, const ResourceQuery& query) {
  const int64_t start = dos::ImageSize(file);
  kq::Header header;
  if (!SeekExactly(file, start) || !ReadRecord(file, header) ||
      header.signature != kq::kSignature) {
    return NoteResError(kResNoBlock);
  }
  const auto entry = FindEntry(file, query);
  if (!entry) return NoteResError(kResNoBlock);

  ResourceTable table;
  if (!ReadStrings(file, start + entry->data_offset, table)) return NoteResError(kResBadTables);
  table.file = file;
  if (entry->help_offset != 0) table.help_position = start + entry->help_offset;
  loaded = std::move(table);
  return true;
}

bool ReadOpenFile(dos::Handle file, const ResourceQuery& query) {
  if (file == dos::kNoHandle) return NoteResError(kResCannotOpen);
  if (ReadBlock(file, query)) return true;
  dos::Close(file);
  return false;
}

bool ReadResource(std::string_view directory, std::string_view name, const ResourceQuery& query) {
  last_path = dos::JoinPath(directory, name);
  return ReadOpenFile(dos::Open(last_path, dos::kRead | dos::kDenyNone), query);
}

size_t NameStart(std::string_view path) { return path.find_last_of("\\:") + 1; }

bool FindResource(const ResourceQuery& query) {
  const std::string& named = query.file_name.empty() ? query.program_path : query.file_name;
  const std::string& placed = NameStart(query.file_name) ? query.file_name : query.program_path;
  const std::string program_directory = placed.substr(0, NameStart(placed));
  std::string base = named.substr(NameStart(named));
  base = base.substr(0, base.find('.'));

  for (std::string_view directory : {std::string_view("."), std::string_view(program_directory)}) {
    if (ReadResource(directory, base + ".RSC", query)) return true;
    if (ReadResource(directory, kSharedFile, query)) return true;
  }
  return ReadResource(program_directory, base + ".EXE", query) ||
         (query.file_name.empty() && ReadOpenFile(dos::OpenOwnProgram(), query));
}

std::optional<HelpIndex> ReadHelpIndex(dos::Handle file) {
  HelpIndex index;
  le16 count;
  if (!ReadRecord(file, count) || !ReadAll(file, index.ids, count) ||
      !ReadAll(file, index.lengths, count)) {
    return std::nullopt;
  }
  index.texts_position = dos::Seek(file, 0, dos::Origin::kCurrent);
  return index;
}

}  // namespace

void LoadResource(Screen& status_screen, const ResourceQuery& query) {
  FreeResource();
  if (!FindResource(query)) Fail();
  SetStatusScreen(&status_screen);
  status_screen.FillChars(0, status_screen.Height() - 1, status_screen.Width(),
                          status_screen.BaseAttr(), ' ');
}

void FreeResource() {
  SetStatusScreen(nullptr);
  if (loaded.file != dos::kNoHandle) dos::Close(loaded.file);
  loaded = {};
}

std::string_view ResString(int section, int index) {
  const bool in_table = section >= 0 && section < std::ssize(loaded.sections) && index >= 0 &&
                        index < std::ssize(loaded.offsets) - loaded.sections[section];
  if (!in_table) {
    NoteResError(kResBadTables);
    Fail();
  }
  return loaded.texts.c_str() + loaded.offsets[loaded.sections[section] + index];
}

HelpText FindHelpText(int help_id) {
  if (!loaded.help) {
    if (!loaded.help_position || !SeekExactly(loaded.file, *loaded.help_position)) {
      return {HelpText::kNoHelp};
    }
    loaded.help = ReadHelpIndex(loaded.file);
    if (!loaded.help) return {HelpText::kUnreadable};
  }

  const HelpIndex& index = *loaded.help;
  HelpText found{HelpText::kNotFound};
  int64_t position = index.texts_position, found_position = 0;
  for (size_t i = 0; i < index.ids.size(); position += index.lengths[i++]) {
    if (index.ids[i] != help_id || index.lengths[i] == 0) continue;
    found = {HelpText::kFound, loaded.file, index.lengths[i]};  // the last one counts
    found_position = position;
  }
  if (found.status != HelpText::kFound) return found;
  const bool whole = found_position + found.length <= dos::Length(loaded.file);
  return whole && SeekExactly(loaded.file, found_position) ? found
                                                           : HelpText{HelpText::kUnreadable};
}

}  // namespace ui

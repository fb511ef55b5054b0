#include "install/typeface/face_install.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/format.h"
#include "install/typeface/library.h"
#include "platform/pc/file.h"
#include "platform/pcl/typeface_loader.h"

namespace {

using enum TypefaceResult;
using pcl::FaceIndex;
using pcl::kFaceDescriptionFile;
using pcl::kFaceIndexFile;
using pcl::LibraryPath;
using pcl::TypefaceRecord;
using Records = std::vector<TypefaceRecord>;

constexpr char kListFile[] = "libinfo.dsc";
constexpr char kLoaderMessageFile[] = "loader.tmp";

// A missing file is empty; one that cannot be read is nothing.
std::optional<std::string> ReadWholeFile(std::string_view directory, std::string_view name) {
  const std::string path = LibraryPath(directory, name);
  return dos::Exists(path) ? dos::ReadWholeFile(path) : std::string();
}

TypefaceResult WriteWholeFile(std::string_view directory, std::string_view name,
                              std::string_view contents) {
  if (dos::WriteWholeFile(LibraryPath(directory, name), AsBytes(contents))) return kOk;
  return dos::LastError() == dos::Error::kDiskFull ? kWrittenShort : kCannotCreate;
}

Records RecordsIn(std::string_view contents) {
  Records records(contents.size() / sizeof(TypefaceRecord));
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = Load<TypefaceRecord>(AsBytes(contents), i * sizeof(TypefaceRecord));
  }
  return records;
}

TypefaceResult WriteRecords(std::string_view directory, std::string_view name,
                            const Records& records) {
  std::string contents;
  for (const TypefaceRecord& record : records) contents += AsText(BytesOf(record));
  return WriteWholeFile(directory, name, contents);
}

// Appends the library's record, provided that it holds exactly one face.
bool ListLibrary(Records& records, std::string_view path) {
  const Library library = ParseLibrary(path, 1);
  if (library.faces.empty()) return false;
  TypefaceRecord& record = records.emplace_back();
  record.face_id = library.faces[0].entry.face_id;
  record.library_size = library.file_size;
  record.name = library.faces[0].name;
  record.path = path;
  return true;
}

TypefaceResult InsertFace(const TypefaceRecord& record, std::string_view directory,
                          std::string_view library_directory) {
  const auto descriptions = ReadWholeFile(directory, kFaceDescriptionFile);
  const auto entries = ReadWholeFile(directory, kFaceIndexFile);
  if (!descriptions || !entries) return kReadShort;

  Records records = RecordsIn(*descriptions);
  const auto place = std::ranges::find_if(records, [&](const TypefaceRecord& other) {
    return other.name.view() >= record.name.view();
  });
  if (place != records.end() && place->name.view() == record.name.view()) return kOk;

  const Library library = ParseLibrary(LibraryPath(library_directory, record.path.view()), 1);
  if (library.faces.empty()) return library.result == kOk ? kBadLibrary : library.result;
  FaceIndex index(*entries);
  if (!index.Insert(place - records.begin(), library.faces[0].entry, record.path.view())) {
    return kWrittenShort;
  }
  records.insert(place, record);

  const TypefaceResult result = WriteRecords(directory, kFaceDescriptionFile, records);
  return result != kOk ? result : WriteWholeFile(directory, kFaceIndexFile, index.Contents());
}

TypefaceResult RemoveEntry(uint32_t face_id, std::string_view directory, bool delete_library) {
  const auto contents = ReadWholeFile(directory, kFaceIndexFile);
  if (!contents) return kReadShort;
  FaceIndex index(*contents);
  const auto entry = std::ranges::find_if(
      index.entries(), [&](const pcl::FaceEntry& other) { return other.face_id == face_id; });
  if (entry == index.entries().end()) return kOk;

  if (delete_library) dos::Delete(LibraryPath(directory, index.PathOf(*entry)));
  index.Drop(entry - index.entries().begin());
  return WriteWholeFile(directory, kFaceIndexFile, index.Contents());
}

TypefaceResult RemoveDescription(uint32_t face_id, std::string_view directory) {
  const auto contents = ReadWholeFile(directory, kFaceDescriptionFile);
  if (!contents) return kReadShort;
  Records records = RecordsIn(*contents);
  const auto record = std::ranges::find_if(
      records, [&](const TypefaceRecord& other) { return other.face_id == face_id; });
  if (record == records.end()) return kOk;

  records.erase(record);
  return WriteRecords(directory, kFaceDescriptionFile, records);
}

// Returns the record of the library that the loader has made in `directory`.
std::optional<TypefaceRecord> RunLoader(TypefaceRecord record, std::string_view directory) {
  const std::string target = dos::JoinPath(directory, Format("%.2u.typ", record.face_id.get()));
  const dos::File messages(dos::Create(kLoaderMessageFile));
  if (pcl::LoadTypeface(target, record.face_id, record.complement, record.path.view(),
                        messages.handle()) != 0) {
    return std::nullopt;
  }
  record.complement = 0;
  record.library_size = ParseLibrary(target, 1).file_size;
  record.path = target;
  return record;
}

}  // namespace

TypefaceResult LIBlist(std::string_view directory, size_t& count) {
  if (WriteRecords(directory, kListFile, {}) != kOk) return kCannotCreateList;
  const std::vector<std::string> names = dos::FindFiles(dos::JoinPath(directory, "*.*"));
  if (names.empty()) return kNoFiles;

  Records records;
  for (const std::string& name : names) ListLibrary(records, LibraryPath(directory, name));
  count = records.size();
  return WriteRecords(directory, kListFile, records) == kOk ? kOk : kListWrittenShort;
}

TypefaceResult LIBlist(std::string_view directory, Records& records) {
  const auto contents = dos::ReadWholeFile(LibraryPath(directory, kListFile));
  if (!contents) return kCannotOpenList;
  if (contents->size() != records.size() * sizeof(TypefaceRecord)) return kWrongListSize;
  records = RecordsIn(*contents);
  return kOk;
}

TypefaceResult FACEinstall(const TypefaceRecord& record, std::string_view directory,
                           std::string_view library_directory) {
  const bool needs_loader = record.complement != 0;
  if (const auto result = RemoveFace(record, directory, needs_loader); result != kOk) return result;
  const auto ready = needs_loader ? RunLoader(record, directory) : record;
  return ready ? InsertFace(*ready, directory, library_directory) : kLoaderFailed;
}

TypefaceResult RemoveFace(const TypefaceRecord& record, std::string_view directory,
                          bool delete_library) {
  const TypefaceResult result = RemoveEntry(record.face_id, directory, delete_library);
  return result != kOk ? result : RemoveDescription(record.face_id, directory);
}

TypefaceResult ReSynchronize(std::string_view directory, std::string_view library_directory) {
  const auto contents = ReadWholeFile(directory, kFaceIndexFile);
  if (!contents) return kReadShort;

  FaceIndex index(*contents);
  Records records;
  while (records.size() < index.entries().size()) {
    const std::string name = index.PathOf(index.entries()[records.size()]);
    if (!ListLibrary(records, LibraryPath(library_directory, name))) index.Drop(records.size());
  }

  const TypefaceResult result = WriteRecords(directory, kFaceDescriptionFile, records);
  if (result != kOk) return result;
  return contents->empty() ? kNoIndex : WriteWholeFile(directory, kFaceIndexFile, index.Contents());
}

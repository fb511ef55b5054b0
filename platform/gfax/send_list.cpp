/*
 * Works out from a queue record which files are to be sent and which digits to dial. ListSendItems
 * collects the cover page and the document's lines, expands a first page file into its whole
 * series, and only then checks that the files exist. The caller should pass an empty vector, which
 * may be partly filled when an error is returned.
 */
#include "platform/gfax/send_list.h"

#include <algorithm>
#include <optional>

#include "base/format.h"
#include "platform/pc/file.h"

namespace gfax {
namespace {

constexpr size_t kMaxDigits = 80;

// Options count only at the end, so no part of a path is ever taken for one.
SendItem ParseItem(std::string_view text) {
  const auto take = [&text](std::string_view option) {
    const bool present = text.ends_with(option);
    if (present) text.remove_suffix(option.size());
    return present;
  };
  TextStyle style;
  // The order matters, as each is taken from the end: "A.TXT -VR1 -CW12" yields both, but with the
  // two swapped, " -CW12" stays in the path.
  style.narrow = take(kNarrowOption);
  style.fine = take(kFineOption);
  return {std::string(text), style};
}

// The server's page files are called "eeeeHppp.aaa", and it names only the first.
constexpr std::string_view kFirstPage = "H001.";
constexpr size_t kFirstPageFromEnd = 8;

bool IsFirstPageFile(std::string_view path) {
  if (path.size() < kFirstPageFromEnd) return false;
  const std::string_view end = path.substr(path.size() - kFirstPageFromEnd);
  return end.starts_with(kFirstPage) && std::ranges::all_of(end.substr(kFirstPage.size()), IsDigit);
}

std::string PageFileName(std::string first, std::string_view page) {
  // Replaces the three digits after the H, so "0012H001.003" with "002" gives "0012H002.003". The
  // name must have passed IsFirstPageFile.
  return first.replace(first.size() - kFirstPageFromEnd + 1, page.size(), page);
}

// As many names as there are such files, so that a gap among them shows as a missing file.
bool AddPageFiles(const std::string& first, std::vector<SendItem>& items) {
  // With pages 001 and 003 on the disk the count is 2, so 001 and 002 are listed, and the final
  // check in ListSendItems finds 002 missing.
  const int count = dos::FindFiles(PageFileName(first, "???")).size();
  for (int page = 1; page <= count; ++page) {
    items.push_back({PageFileName(first, Format("%03d", page))});
  }
  return count > 0;
}

std::optional<std::vector<std::string>> DocumentLines(const QueueRecord& record) {
  if (record.document_is_list) return dos::ReadLines(record.document.view());
  return std::vector{record.document.str()};
}

}  // namespace

CallResult ListSendItems(const QueueRecord& record, std::vector<SendItem>& items) {
  const bool fax = !record.file_transfer;
  if (fax && (record.options & kWithCoverPage)) {
    items.push_back(ParseItem(record.cover.path.view()));
    items.back().style.includes = true;
  }

  const std::optional<std::vector<std::string>> lines = DocumentLines(record);
  if (!lines) return kDocumentMissing;
  for (const std::string& line : *lines) {
    if (line.empty()) continue;
    if (!fax) {
      items.push_back({line});
    } else if (IsFirstPageFile(line)) {
      if (!AddPageFiles(line, items)) return kDocumentMissing;
    } else {
      items.push_back(ParseItem(line));
    }
  }

  if (items.empty()) return kNothingToSend;
  const auto present = [](const SendItem& item) { return dos::IsFile(item.path); };
  return std::ranges::all_of(items, present) ? kCallDone : kDocumentMissing;
}

std::string DialledNumber(const QueueRecord& record) {
  std::string number = record.destination.str();
  if (number.starts_with(kNumberFileMark))
    number = dos::ReadWholeFile(number.substr(1)).value_or("");
  std::erase_if(number, [](char c) { return !IsDigit(c); });
  // A number that is too long gives an empty one, since cutting it would dial somebody else.
  return number.size() <= kMaxDigits ? number : "";
}

}  // namespace gfax

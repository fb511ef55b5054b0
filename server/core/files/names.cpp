/*
 * Builds the paths of mailbox, board and event files, and reads event, attachment and page numbers
 * back out of file names. The path builders that take an owner only format the values given, while
 * AttachName and PageName first work out whose number the chain's files carry, from the transit
 * tables and EvOwner. Their answers hold only until the files move or change hands.
 */
#include "server/core/files/names.h"

#include <charconv>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/dos.h"
#include "server/core/events/event_tables.h"
#include "server/core/failure.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/transit.h"
#include "server/core/startup/options.h"

namespace {

constexpr int kMailboxesPerGroup = 128;

// In a shape, "e" is a hexadecimal digit of the event, "a" and "p" are digits of the attachment and
// the page, and "?" is any character.
constexpr std::string_view kFileShapes[] = {"QRXeeeeH.aaa", "QRXeeeeH.???", "eeeeHppp.aaa",
                                            "T??eeeeH.???"};

bool ReadField(std::string_view name, std::string_view shape, char letter, int base, auto& value) {
  const size_t start = shape.find(letter);
  if (start == shape.npos) return true;
  // The lengths already match and a field's letters are adjacent, so this end lies within the
  // name. Parsing must stop exactly here, which rejects "TCF" as an attachment.
  const char* end = name.data() + shape.rfind(letter) + 1;
  uint16_t number = 0;
  if (std::from_chars(name.data() + start, end, number, base).ptr != end) return false;
  value = number;
  return true;
}

std::optional<MailboxFile> ParseAs(std::string_view name, std::string_view shape) {
  // A lower-case letter in the shape lets any character through; ReadField checks the digits
  // afterwards.
  const auto fits = [](char c, char wanted) {
    return wanted == '?' || wanted != ToUpper(wanted) || ToUpper(c) == wanted;
  };
  if (!std::ranges::equal(name, shape, fits)) return std::nullopt;
  MailboxFile file{.name = std::string(name)};
  if (ReadField(name, shape, 'e', 16, file.event) &&
      ReadField(name, shape, 'a', 10, file.attachment) &&
      ReadField(name, shape, 'p', 10, file.page)) {
    return file;
  }
  return std::nullopt;
}

}  // namespace

std::string GroupDir(MailboxId mailbox) {
  // Mailbox 300 gives GRP02, as 300 / 128 is 2. ServerDir must end with a separator, since none is
  // added.
  return Format("%sGRP%02u", ServerDir.c_str(), mailbox / kMailboxesPerGroup);
}

std::string MailboxDir(MailboxId mailbox) {
  return GroupDir(mailbox) + Format("\\USR%05u", mailbox);
}

std::string BoardDir(int board) { return Format("%sBOARD%02u", ServerDir.c_str(), board); }

std::string DeletedDir() { return ServerDir + "DELETED"; }

std::string EventFileNameOf(MailboxId owner, EventId e, std::string_view extension) {
  return (MailboxDir(owner) + Format("\\QRX%04xH.", e)).append(extension);
}

std::string EventFileName(EventId e, std::string_view extension) {
  return EventFileNameOf(EvOwner[e], e, extension);
}

std::string TempImageName(EventId e, int n, std::string_view extension) {
  return (MailboxDir(EvOwner[e]) + Format("\\T%02d%04xH.", n, e)).append(extension);
}

// The images are numbered from 0 without gaps, so there is no need to try all hundred names.
void UnlinkTempImages(EventId e) {
  for (int n = 0; n < kTempImages; ++n) {
    const bool had_pcx = UnlinkFile(TempImageName(e, n, "PCX"));
    const bool had_tiff = UnlinkFile(TempImageName(e, n, "TIF"));
    // Both types are tried before this test, so a number with only one of them does not end the
    // loop.
    if (!had_pcx && !had_tiff) return;
  }
}

std::string AttachNameOf(MailboxId owner, EventId e, int attachment) {
  return EventFileNameOf(owner, e, Format("%03u", attachment));
}

std::string PageNameOf(MailboxId owner, EventId e, int attachment, int page) {
  // Event 0x1a2, attachment 3, page 12 ends in "01a2H012.003".
  return MailboxDir(owner) + Format("\\%04xH%03u.%03u", e, page, attachment);
}

std::optional<MailboxFile> ParseMailboxFile(std::string_view name) {
  // The order matters: "QRX01A2H.003" is attachment 3, while "QRX01A2H.TCF" fails the first
  // shape's digits and fits the second, leaving attachment 0.
  for (std::string_view shape : kFileShapes) {
    if (auto file = ParseAs(name, shape)) return file;
  }
  return std::nullopt;
}

std::vector<MailboxFile> ListEventFiles(MailboxId owner, EventId e) {
  std::vector<MailboxFile> files;
  // Pages are searched for first; chain files are deleted in this order and moved in its reverse.
  for (const std::string& pattern :
       {MailboxDir(owner) + Format("\\%04xH???.???", e), EventFileNameOf(owner, e, "???")}) {
    for (const std::string& name : dos::FindFiles(pattern)) {
      if (auto file = ParseMailboxFile(name)) files.push_back(std::move(*file));
    }
  }
  return files;
}

std::string AttachName(EventId e, int attachment) {
  if (!Holds(e >= 1 && e <= kMaxEvent, e)) return {};
  // Transit records carry the master's number, so a slave's own would find nothing.
  if (auto path = TransitName(ChainMaster(e), attachment)) return *path;
  const EventId namesake = PageEvent(e);
  return AttachNameOf(EvOwner[namesake], namesake, attachment);
}

EventId PageEvent(EventId e) {
  const EventId master = ChainMaster(e);
  // If slave 7 took over from 5 while on a board, the files still carry 5, and that is returned
  // for 7.
  const EventId borrowed = BorrowedNumber(master);
  return borrowed ? borrowed : master;
}

std::string PageName(EventId e, int attachment, int page) {
  const EventId namesake = PageEvent(e);
  return PageNameOf(EvOwner[namesake], namesake, attachment, page);
}

std::optional<std::string> UniqueBoardName(std::string_view path) {
  std::string name = ToUpper(path);
  std::erase(name, '*');
  const size_t first = name.size() - BaseName(name).size();
  if (first == name.size()) return std::nullopt;

  // From a digit on, the next character that a name may hold is "A".
  const auto next = [](char c) { return c < 'A' && (c < '0' || c >= '9') ? 'A' : char(c + 1); };
  bool wrapped = false;
  // If taken, FILE becomes GILE and so on to ZILE, then ZJLE to ZZLE, then AZLE to YZLE; the
  // second wrap gives up, so the loop ends.
  while (dos::Exists(name) || dos::IsDeviceName(name)) {
    const char second = name[first + 1];
    if (name[first] < 'Z') {
      name[first] = next(name[first]);
    } else if (second < 'Z' && second != '.' && second != '\0') {
      name[first + 1] = next(second);
    } else if (std::exchange(wrapped, true)) {
      return std::nullopt;
    } else {
      name[first] = 'A';
    }
  }
  return name;
}

std::string_view BaseName(std::string_view path) {
  // Without a separator npos + 1 wraps to 0 and the whole path is returned; after a final
  // separator the result is empty.
  return path.substr(path.find_last_of("\\/:") + 1);
}

// Where an event's files lie and what they are called.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/server_limits.h"

// Full paths, without a final "\".
std::string GroupDir(MailboxId mailbox);
std::string MailboxDir(MailboxId mailbox);
std::string BoardDir(int board);
std::string DeletedDir();

// "QRXeeeeH.<extension>" in the given mailbox, or in the event's owner's.
std::string EventFileNameOf(MailboxId owner, EventId e, std::string_view extension);
std::string EventFileName(EventId e, std::string_view extension);

inline std::string ControlFileName(EventId e) { return EventFileName(e, "TCF"); }
inline std::string DraftName(EventId e) { return EventFileName(e, "NEW"); }  // of a control file
inline std::string ExtractName(EventId e) { return EventFileName(e, "TCE"); }
inline std::string CoverName(EventId e) { return EventFileName(e, "COV"); }
// The image for the event's cover page, which no chain shares, and its name while on a board.
inline std::string ImageName(EventId e) { return EventFileName(e, "000"); }
inline std::string BoardImageName(EventId e) { return EventFileName(e, "TIF"); }

// Marks a received event whose source has not been told yet that it was taken.
inline std::string ReceiptName(EventId e) { return EventFileName(e, "RCV"); }

// "TnneeeeH.<extension>": the images that a cover page includes.
inline constexpr int kTempImages = 100;
std::string TempImageName(EventId e, int n, std::string_view extension);
void UnlinkTempImages(EventId e);

// Names made of exactly these values.
std::string AttachNameOf(MailboxId owner, EventId e, int attachment);
std::string PageNameOf(MailboxId owner, EventId e, int attachment, int page);

// What the name of a file in a mailbox says.
struct MailboxFile {
  uint16_t event = 0;  // any four hexadecimal digits
  int attachment = 0;  // 0 unless it is one, or a page of one
  int page = 0;
  std::string name;

  // Attachments and their pages belong to the event's whole chain.
  bool shared() const { return attachment != 0; }
  // Of a shared file, were it this event's.
  std::string NameFor(MailboxId owner, EventId e) const {
    return page ? PageNameOf(owner, e, attachment, page) : AttachNameOf(owner, e, attachment);
  }
};
// Nothing for a name that no event's file has.
std::optional<MailboxFile> ParseMailboxFile(std::string_view name);
// The files that carry the event's number, temporary images aside: the pages in ascending order,
// then the others.
std::vector<MailboxFile> ListEventFiles(MailboxId owner, EventId e);

// Where the file is now: it may be its chain master's, and it may be in a board's directory.
std::string AttachName(EventId e, int attachment);
// The event whose number the page files of this one's chain carry.
EventId PageEvent(EventId e);
std::string PageName(EventId e, int attachment, int page);

// A variant of `path`, in upper case and without "*", that names no file yet.
std::optional<std::string> UniqueBoardName(std::string_view path);

// What follows the last separator, or the drive.
std::string_view BaseName(std::string_view path);

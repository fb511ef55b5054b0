// Where an event's files lie and what they are called.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// "TnneeeeH.<extension>": the images that a cover page includes.
inline constexpr int kTempImages = 100;
std::string TempImageName(EventId e, int n, std::string_view extension);
void UnlinkTempImages(EventId e);

// Names made of exactly these values.
std::string AttachNameOf(MailboxId owner, EventId e, int attachment);
std::string PageNameOf(MailboxId owner, EventId e, int attachment, int page);

// Where the file is now: it may be its chain master's, and it may be in a board's directory.
std::string AttachName(EventId e, int attachment);
// The event whose number the page files of this one's chain carry.
EventId PageEvent(EventId e);
std::string PageName(EventId e, int attachment, int page);

// A variant of `path`, in upper case and without "*", that names no file yet.
std::optional<std::string> UniqueBoardName(std::string_view path);

// What follows the last separator, or the drive.
std::string_view BaseName(std::string_view path);

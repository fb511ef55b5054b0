// What the server finds out about an attachment file: whether it is there, its type, its pages.
#pragma once

#include <string_view>

#include "platform/pc/dos.h"
#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

bool HasAttachment(EventId e, int n);
bool HasEveryAttachment(EventId e);

// By its first bytes. Whatever is unknown or unreadable is text.
FileType SniffFileType(std::string_view path);

// As the board sends them: each page that it finds, up to the first that it cannot read.
int CountTiffPages(std::string_view contents);
int CountDcxPages(dos::Handle file);  // 0 for a file that is no DCX

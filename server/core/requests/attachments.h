// What the server reads out of an attachment file: its type and its number of pages.
#pragma once

#include <string_view>

#include "platform/pc/dos.h"
#include "server/core/events/control_file.h"

// By its first bytes. Whatever is unknown or unreadable is text.
FileType SniffFileType(std::string_view path);

int CountTextPages(dos::Handle file, int lines_per_page);
int CountDcxPages(dos::Handle file);  // 0 for a file that is no DCX

// The control-file cache. It keeps the first bytes of the control files used last, and writes
// through: it never holds anything that the disk lacks.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "platform/pc/dos.h"
#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

// Sets up the empty list of `slots` slots, after AllocCache.
void InitCtrlCache(int slots);

// ---- By event. These need no handle, so workstations cannot keep the server from its files.

// Nothing, or false, unless every byte was moved.
std::optional<ControlFile> ReadHeader(EventId e);
bool WriteHeader(EventId e, const ControlFile& header);
std::optional<FTR> ReadFtr(EventId e, const ControlFile& header, int n);  // n from 1
bool WriteFtr(EventId e, const ControlFile& header, int n, const FTR& ftr);

// Returns the bytes delivered: fewer at the end of the file.
uint32_t ReadControlBytes(EventId e, uint32_t position, Bytes buffer);
// No data cuts the file at `position`.
bool WriteControlBytes(EventId e, uint32_t position, ConstBytes data);
// 0 when the file cannot be loaded.
uint32_t ControlFileSize(EventId e);
// Whether the FTRs that the header announces lie behind it and within a file of this size.
bool FtrsFit(const ControlFile& header, uint32_t file_size);

// A new event's control file is completed under a name that start-up does not take for an event.
// From this call on the cache takes the file at DraftName(e) for the event's control file...
void UseDraftControlFile(EventId e);
// ...until this one saves the queue state, gives the file its real name, and returns when all of
// that is on the disk itself. On failure the file is still a draft.
bool PublishControlFile(EventId e);

// ---- By handle: 1..255, each with a position of its own; 0 is none

using CtrlHandle = int;

CtrlHandle CtrlOpen(EventId e, uint8_t tag);
void CtrlClose(CtrlHandle handle);
void CtrlCloseAll(uint8_t tag);
// 0 for a handle that is not open. Safe for any number.
uint8_t CtrlTag(CtrlHandle handle);

uint32_t CtrlRead(CtrlHandle handle, Bytes buffer);
bool CtrlWrite(CtrlHandle handle, ConstBytes data, uint32_t position);
// Stops at either end of the file.
uint32_t CtrlSeek(CtrlHandle handle, int32_t offset, dos::Origin origin);
uint32_t CtrlTell(CtrlHandle handle);
uint32_t CtrlSize(CtrlHandle handle);

bool EventHasHandles(EventId e);

// ---- Housekeeping

// Forgets the event, and frees its handles. Due whenever its control file is moved or replaced.
void CacheDrop(EventId e);
// Closes the DOS file that the cache keeps open for the event.
void CacheCloseFile(EventId e);
// Closes the one that was used longest ago.
void CloseLruFile();

struct CacheFigures {
  int least_recent_slot, most_recent_slot, handle_mark, kept_open;
};
CacheFigures GetCacheFigures();
// Logs the state of the slot list.
void CacheStats();

// What the engines must do for a task before a board can take it.
#pragma once

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

struct Work {
  bool library = false;  // fetch an attachment from the library
  bool pcl = false;
  bool dcx = false;  // make TIFF pages of a DCX file
  bool cover = false;
  // The event is a slave, and what its attachments need is being done for its master.
  bool borrowed = false;

  Work& operator|=(const Work& more);
};

// What an attachment needs when nothing has been done for it yet.
Work WorkFor(const ControlFile& header, const FTR& ftr);
// What is still to do for an event whose attachments have a past: they may have been converted or
// released, and they may be a chain's.
Work RemainingWork(EventId e, const ControlFile& header);

// True when an attachment has neither its file nor a library file to fetch it from again: the
// files of a send are released after it, as key rte says.
bool AttachmentsGone(EventId e, const ControlFile& header);

// The engines work only on a master's files, so a slave with work of its own must become the
// master. False when the files are in use and cannot be taken.
bool TakeFilesFor(EventId e, const ControlFile& header, const Work& work);

// Sets the event's flags and counts it as waiting.
void AddWork(EventId e, const Work& work);

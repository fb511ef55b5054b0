// The send extract: what a send changes in a control file, as it was submitted. It is on the disk
// before anything is changed and goes when all is put back, so an event that has one at start-up
// has not been sent, whatever its header says.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

struct SendExtract {
  struct Tail {
    uint8_t board;
    sle16 result;  // of the submission
    le16 time, date;
    FixedText<47> destination;
  };
  static_assert(sizeof(Tail) == 54);

  // The image path and then each attachment's. None for a message or a poll.
  std::vector<FixedText<80>> paths;
  Tail tail{};
  // The call's, stored after the tail, so that the driver's outcome is known after a restart. 0 in
  // an extract that an older server wrote.
  uint32_t ticket = 0;
};

// Nothing when an FTR cannot be read.
std::optional<SendExtract> MakeExtract(EventId e, const ControlFile& header, int board);
bool WriteExtract(EventId e, const SendExtract& extract);
// Brings the stored tail up to date.
void WriteExtractTail(EventId e, const SendExtract& extract);
// Nothing when the event has none, or one that a stop cut short.
std::optional<SendExtract> ReadExtract(EventId e, const ControlFile& header);

// Puts the attachments' paths back into the control file and the image back under its own name,
// and the number and the image path into `header`, which the caller writes.
bool RestoreSubmitted(EventId e, const SendExtract& extract, ControlFile& header);

// If the event has an extract, makes its control file a waiting task's again, as submitted.
// True when it has none afterwards.
bool UndoSend(EventId e);

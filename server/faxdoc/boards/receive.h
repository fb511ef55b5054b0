// Receptions: a call that a board took, or a message from another mailbox, becomes an event.
#pragma once

// For the driver's record in hand, which came in on `board`; or, with kMessageBoard, for the
// message that this board carries.
void Receive(int board);

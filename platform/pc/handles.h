// The table of DOS handles. Inside the PC layer only.
#pragma once

namespace dos {

// Closes every handle, and opens the five standard ones.
void ResetHandles();

}  // namespace dos

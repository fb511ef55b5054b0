// /fit: raises the settings that cost memory as far as this machine allows.
#pragma once

// Returns the number of changes and recommendations. They take effect at the next start.
int MemoryFit();

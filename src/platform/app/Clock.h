#pragma once

#include "support/SupportDefs.h"

// Seconds since the epoch, on the scale of time(): the date of a result.
// Unsigned as the platform's; it stays correct until 2106.
uint32 real_time_clock();

// Microseconds on a clock that never jumps, for intervals only.
bigtime_t system_time();

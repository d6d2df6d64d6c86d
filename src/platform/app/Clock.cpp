#include "app/Clock.h"

#include <ctime>

uint32 real_time_clock()
{
    time_t now = time(nullptr);
    // A clock before the epoch (or a failing time()) reads as the epoch.
    return now > 0 ? static_cast<uint32>(now) : 0;
}

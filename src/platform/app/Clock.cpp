#include "app/Clock.h"

#include <chrono>
#include <ctime>

uint32 real_time_clock()
{
    time_t now = time(nullptr);
    // A clock before the epoch (or a failing time()) reads as the epoch.
    return now > 0 ? static_cast<uint32>(now) : 0;
}

bigtime_t system_time()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#include "WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

WakeSignal::~WakeSignal()
{
    if (fDescriptor >= 0)
        close(fDescriptor);
}

bool WakeSignal::Open()
{
    if (fDescriptor < 0)
        fDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fDescriptor >= 0;
}

void WakeSignal::Send()
{
    uint64_t one = 1;
    if (write(fDescriptor, &one, sizeof one) < 0) {
        // EAGAIN: the counter is full, so the sleeper wakes anyway.
    }
}

void WakeSignal::Take()
{
    // Read first, then cleared: a wake-up claimed after the clear sends again,
    // one claimed before it sent nothing and finds its request taken after
    // this. Cleared first, a wake-up between the clear and the read would be
    // read away with the flag left set, and every later one would send nothing.
    uint64_t count = 0;
    if (read(fDescriptor, &count, sizeof count) < 0) {
        // EAGAIN: nothing more to take.
    }
    fQueued.store(false);
}

#pragma once

#include <atomic>

// One thread sleeps in poll on Descriptor(); any thread wakes it. A wake-up on
// its way absorbs the ones after it, so a burst of requests costs one write;
// what a thread queued before it woke the sleeper is there for the sleeper
// once it has taken the wake-up (Take). Plain POSIX, no SDL.
class WakeSignal {
public:
    WakeSignal() = default;
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Makes the descriptor (an eventfd); false when none can be made.
    bool Open();
    // -1 until opened.
    int Descriptor() const { return fDescriptor; }

    // Any thread: marks a wake-up as on its way; true when the caller is to
    // send it (Send, or a way of its own), false when one is on its way.
    bool Claim() { return !fQueued.exchange(true); }
    void Send();
    // The sleeper, once the descriptor is readable: takes the wake-up; the
    // next Claim sends again.
    void Take();
    // A wake-up sent another way arrived, or was never sent.
    void Clear() { fQueued.store(false); }
    bool Pending() const { return fQueued.load(); }
    // Clear, telling whether one was on its way.
    bool TakePending() { return fQueued.exchange(false); }

private:
    int fDescriptor = -1;
    std::atomic<bool> fQueued{false};
};

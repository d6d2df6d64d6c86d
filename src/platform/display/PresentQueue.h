#pragma once

// The frames window threads have handed to a display and its main thread has
// not shown yet, window by window in the order they first came. Not locked by
// itself: the display guards it with the mutex of its other requests. Pure
// bookkeeping, no native calls.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/Rect.h"

class PresentQueue {
public:
    typedef uint32_t WindowId;  // as Display::WindowId

    // A window holds no more rectangles than this; one more and they become
    // the one rectangle that covers them all.
    static constexpr size_t kMaxRects = 8;

    struct Pending {
        WindowId id;
        std::vector<BRect> rects;
    };

    void Add(WindowId id, BRect changed);
    void Add(WindowId id, const std::vector<BRect>& changed);
    // Everything pending, leaving the queue empty.
    std::vector<Pending> Take();
    void Clear() { fPending.clear(); }
    bool IsEmpty() const { return fPending.empty(); }

    // The rule Add keeps, for a list of rectangles a display keeps elsewhere
    // (those that wait for the compositor).
    static void Merge(std::vector<BRect>& rects, BRect changed);

private:
    std::vector<Pending> fPending;
};

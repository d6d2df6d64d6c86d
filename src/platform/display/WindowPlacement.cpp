#include "WindowPlacement.h"

WindowPlacement::Verdict WindowPlacement::Report(NativePoint now)
{
    at = now;
    if (now == asked) {
        placing = false;
        movePending = false;
        puttingBack = false;
        return Verdict::kAsked;
    }
    // Placed, or put back, off by exactly the frame's edges: the window
    // manager took the place asked of it for the client area's. Checked before
    // a stale report, as the put back may have asked for the very place the
    // window is at.
    const bool offByFrame = (placing || puttingBack) && shift == NativePoint{} && !(frame == NativePoint{})
        && now == NativePoint{asked.x - frame.x, asked.y - frame.y};
    if (offByFrame) {
        placing = false;
        puttingBack = false;
        shift = frame;
        Ask(asked);
        return Verdict::kPutBack;
    }
    // Still placing: the window manager's own report is yet to come.
    if (movePending && now == movedFrom)
        return Verdict::kStale;
    if (placing) {
        // Once only: a window manager that keeps its place (a tiling one, or one
        // that keeps windows off a panel) has the last word.
        placing = false;
        puttingBack = true;
        Ask(asked);
        return Verdict::kPutBack;
    }
    puttingBack = false;
    movePending = false;
    asked = now;
    return Verdict::kMoved;
}

bool WindowPlacement::Ask(NativePoint leftTop)
{
    // Back to where the window was last seen while a move elsewhere is on its
    // way: that move must be undone, so this one is asked for too.
    const bool undoes = movePending && !(asked == leftTop);
    asked = leftTop;
    movedFrom = at;
    movePending = !(at == leftTop) || undoes;
    return movePending;
}

int UnitOf(int native, int scale)
{
    if (scale <= 1)
        return native;
    int unit = native / scale;
    return native % scale < 0 ? unit - 1 : unit;
}

int ScaleThatFits(int asked, int monitorWidth, int monitorHeight)
{
    constexpr int kLeastWidth = 640;
    constexpr int kLeastHeight = 480;
    int scale = asked;
    while (scale > 1 && (monitorWidth / scale < kLeastWidth || monitorHeight / scale < kLeastHeight))
        scale--;
    return scale < 1 ? 1 : scale;
}

/*
 * Boils the outputs' reports down to one window scale and a list of screen rectangles, picks who
 * draws a window's frame, and counts presses into clicks. All but the click counter depend on
 * their arguments alone; it remembers the last press, so presses must reach it in the order they
 * happen.
 */
#include "display/wayland/WaylandRules.h"

#include <algorithm>
#include <cmath>

namespace wayland {

int32_t WindowScale(const std::vector<OutputReport>& outputs, int32_t maxScale)
{
    int32_t scale = 1;
    for (const OutputReport& output : outputs)
        scale = std::max(scale, output.scale);
    return std::clamp(scale, 1, std::max(1, maxScale));
}

std::vector<BRect> OutputFrames(const std::vector<OutputReport>& outputs)
{
    std::vector<BRect> frames;
    for (const OutputReport& output : outputs) {
        // A 3840 by 2160 mode, rotated at scale 2, gives 1080 by 1920 units; placed at 0, 0 its
        // right edge is 1079.
        int32_t width = output.rotated ? output.pixelHeight : output.pixelWidth;
        int32_t height = output.rotated ? output.pixelWidth : output.pixelHeight;
        const int32_t scale = std::max(1, output.scale);
        if (width <= 0 || height <= 0)
            continue;
        // A pixel left over at the edge belongs to no whole unit.
        width = std::max(1, width / scale);
        height = std::max(1, height / scale);
        frames.push_back(
            BRect(float(output.x), float(output.y), float(output.x + width - 1), float(output.y + height - 1)));
    }
    return frames;
}

Decoration ChooseDecoration(bool serverDecorations, bool libdecorStarted)
{
    if (serverDecorations)
        return Decoration::kServer;
    return libdecorStarted ? Decoration::kLibdecor : Decoration::kNone;
}

int32_t ClickCounter::Press(uint32_t window, uint32_t button, float x, float y, int64_t nowMs)
{
    // Time and distance are measured from the previous press, limits included. A clock that went
    // back starts again at 1.
    const bool again = fClicks > 0 && window == fWindow && button == fButton && nowMs - fAtMs <= kIntervalMs
        && nowMs >= fAtMs && std::fabs(x - fX) <= kRadius && std::fabs(y - fY) <= kRadius;
    fClicks = again ? fClicks + 1 : 1;
    fWindow = window;
    fButton = button;
    fX = x;
    fY = y;
    fAtMs = nowMs;
    return fClicks;
}

}  // namespace wayland

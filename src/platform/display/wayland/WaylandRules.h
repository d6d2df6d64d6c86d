#pragma once

// The Wayland display's decisions that need no compositor: the scale and the
// screens from what the outputs report, which way a window is decorated, and
// when presses make a double click. Pure, so tests take them alone.

#include <cstdint>
#include <vector>

#include "support/Rect.h"

namespace wayland {

// What one wl_output said: its place in the compositor's space (logical
// units), its current mode in pixels, and its scale.
struct OutputReport {
    int32_t x = 0, y = 0;
    int32_t pixelWidth = 0, pixelHeight = 0;
    int32_t scale = 1;
    // Rotated by 90 or 270 degrees: the mode's width is the output's height.
    bool rotated = false;
};

// The scale the windows are made at: the largest any output reports, so a
// window is sharp wherever it goes and only scaled down elsewhere; 1 to
// maxScale, 1 without outputs.
int32_t WindowScale(const std::vector<OutputReport>& outputs, int32_t maxScale);

// Each output's bounds in logical units (the windows' units on Wayland),
// edges included, in the order given; outputs without a mode are left out.
std::vector<BRect> OutputFrames(const std::vector<OutputReport>& outputs);

enum class Decoration {
    kServer,    // zxdg_decoration_manager_v1: the compositor draws the frame
    kLibdecor,  // libdecor draws it (through a plugin, or none without one)
    kNone,      // a bare toplevel
};
// The server's frame where it offers one, else libdecor's where it started.
Decoration ChooseDecoration(bool serverDecorations, bool libdecorStarted);

// Counts presses into clicks: a press of the same button on the same window,
// near the last one and soon after it, adds one.
class ClickCounter {
public:
    static constexpr int64_t kIntervalMs = 500;
    static constexpr float kRadius = 4;

    int32_t Press(uint32_t window, uint32_t button, float x, float y, int64_t nowMs);

private:
    uint32_t fWindow = 0;
    uint32_t fButton = 0;
    float fX = 0, fY = 0;
    int64_t fAtMs = 0;
    int32_t fClicks = 0;
};

}  // namespace wayland

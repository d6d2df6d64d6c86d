#pragma once

#include <array>

// What a window asks of the window manager through the Motif hints
// (_MOTIF_WM_HINTS). Plain data, no SDL and no Xlib, so that tests can take it
// alone.

enum class FrameDecoration {
    // Title bar, buttons and border as the window manager likes them.
    kManagers,
    // A plain border and nothing else: no title bar, so no close box in it.
    kBorderOnly,
};

struct FrameRequest {
    bool resizable = false;
    bool zoomable = false;
    bool minimizable = true;
    FrameDecoration decoration = FrameDecoration::kManagers;
};

// The property's five fields in their order: flags, functions, decorations,
// input mode, status. Close is never among the functions; moving always is.
std::array<unsigned long, 5> MotifHintsFor(const FrameRequest& request);

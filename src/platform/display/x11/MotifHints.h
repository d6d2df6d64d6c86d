#pragma once

#include <array>

// What a window asks of the window manager through the Motif hints
// (_MOTIF_WM_HINTS) and its window type. Plain data, no SDL and no Xlib, so that
// tests can take it alone.

enum class FrameDecoration {
    // Title bar, buttons and border as the window manager likes them.
    kManagers,
    // A plain border and nothing else: no title bar, so no close box in it.
    kBorderOnly,
};

enum class FrameRole {
    // A window of its own (the game window).
    kNormal,
    // A modal dialog of the window under it: typed as a dialog, in the modal state.
    kModalDialog,
};

struct FrameRequest {
    bool resizable = false;
    bool zoomable = false;
    bool minimizable = true;
    bool closable = true;
    FrameDecoration decoration = FrameDecoration::kManagers;
    FrameRole role = FrameRole::kNormal;
};

// The property's five fields in their order: flags, functions, decorations,
// input mode, status. The functions are named one by one, so a window manager
// that honours them offers exactly these; moving is always among them,
// maximising only for a window that may both resize and zoom.
std::array<unsigned long, 5> MotifHintsFor(const FrameRequest& request);

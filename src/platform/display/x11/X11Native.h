#pragma once

// Shared by the X11 display's own files only: the state of one native window, a
// request from a window thread, and two small helpers.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <SDL.h>

#include "display/WindowPlacement.h"
#include "display/x11/FrameRepair.h"
#include "display/x11/X11Display.h"
#include "display/x11/X11FrameSync.h"

struct X11Display::Native {
    WindowId id = 0;
    SDL_Window* window = nullptr;
    Uint32 sdlId = 0;
    bool modal = false;
    // The window a modal one was mapped for; it gets the focus back after it.
    WindowId owner = 0;
    BPoint position;
    // Shown by the toolkit, but mapped only with its first frame, so that no empty
    // window flashes up.
    bool wantShown = false;
    bool mapped = false;
    // Not resizable: kept out of fullscreen and maximised state, which would
    // show it in a corner of a black screen.
    bool fixedSize = false;
    // The client area's place in SDL's coordinates, against the one asked for.
    WindowPlacement placement;
    int64_t pressNs = -1;
    // The surface paints straight into SDL's window surface (its pixels here)
    // while it borrows them; null when the pixels are copied there instead.
    void* framebuffer = nullptr;
    std::shared_ptr<Surface> lent;
    bool closable = true;
    bool resizable = false;
    // Under a window manager that answers each frame drawn (mutter): what a
    // frame showed is shown once more after the answer (FrameRepair.h).
    X11FrameSync sync;
    FrameRepair repair;
};

struct X11Display::Request {
    enum Kind { kCreate, kDestroy, kShow, kHide, kMove, kTitle, kClipboard, kPrimarySelection };
    Request(Kind kind, WindowId id) : kind(kind), id(id) {}

    Kind kind;
    WindowId id = 0;
    WindowLook look;
    BPoint point;
    BString title;
};

namespace sdl {

inline int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A screen coordinate SDL can take; nonsense (NaN, huge) becomes 0 or the limit.
inline int Coordinate(float value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::round(value), -32768.0f, 32767.0f));
}

}  // namespace sdl

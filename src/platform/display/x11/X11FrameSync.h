#pragma once

// The frame counter of the frame-sync protocol that mutter speaks (an extended
// _NET_WM_SYNC_REQUEST_COUNTER): odd while the window draws a frame, even once
// it is done, and the window manager answers each frame it has drawn with a
// _NET_WM_FRAME_DRAWN message. Used only where the window manager announces
// that message; elsewhere nothing changes.

#include <cstdint>

#include <SDL.h>

class X11FrameSync {
public:
    // Gives the window its counters (before it is mapped, where the window
    // manager reads them); false where the window manager draws no frames for
    // it or the server has no SYNC extension.
    bool Attach(SDL_Window* window);
    // Destroys the counters; before the window goes. Never on a lost connection.
    void Detach();
    bool Active() const { return fCounter != 0; }

    // Around one update of the window's pixels; EndFrame gives the frame's serial.
    void BeginFrame();
    uint64_t EndFrame();

    // The serial a frame-drawn message for this window carries; false for any
    // other X event.
    bool FrameDrawn(const void* xevent, uint64_t* serial) const;

    // The X event SDL hands on as a window-system event; null for any other.
    static const void* EventOf(const SDL_Event& event);

private:
    void Set(uint64_t value);

    void* fDisplay = nullptr;
    unsigned long fWindow = 0;
    unsigned long fBasic = 0;
    unsigned long fCounter = 0;
    unsigned long fDrawnAtom = 0;
    uint64_t fValue = 0;
};

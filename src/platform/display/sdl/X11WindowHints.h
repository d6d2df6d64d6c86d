#pragma once

#include "display/sdl/MotifHints.h"

struct SDL_Window;

// Asks the window manager for no close box and for the frame the request
// names (an X11 window only; elsewhere nothing happens); moving stays allowed,
// resizing and zooming as given. Call it before the window is mapped. Kept
// apart from the SDL display's files: Xlib's own Display type would clash with
// ours.
void OfferNoCloseBox(SDL_Window* window, const FrameRequest& request);

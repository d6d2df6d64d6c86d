#pragma once

#include <string>
#include <vector>

#include "display/sdl/MotifHints.h"

struct SDL_Window;

// Asks the window manager for no close box and for the frame the request
// names (an X11 window only; elsewhere nothing happens); moving stays allowed,
// resizing and zooming as given. Call it before the window is mapped. Kept
// apart from the SDL display's files: Xlib's own Display type would clash with
// ours.
void OfferNoCloseBox(SDL_Window* window, const FrameRequest& request);

// Sets _NET_WM_ICON (an X11 window only): width, height and the 0xAARRGGBB
// pixels of each size in turn, so the task bar and the switcher pick theirs.
void OfferIcons(SDL_Window* window, const std::vector<unsigned long>& cardinals);

// The launcher's startup sequence (DESKTOP_STARTUP_ID), an X11 window only:
// MarkStartup names it on the window before the window is mapped, so the
// window manager knows whose start it was; EndStartup, once the window is
// shown, broadcasts its "remove" message, which ends the busy cursor.
void MarkStartup(SDL_Window* window, const std::string& id);
void EndStartup(SDL_Window* window, const std::string& id);

#pragma once

struct SDL_Window;

// Asks the window manager for no close box on the window (an X11 window only;
// elsewhere nothing happens). The frame's decoration stays the manager's
// choice; moving stays allowed, resizing and zooming as given. Call it before
// the window is mapped. Kept apart from the SDL display's files: Xlib's own
// Display type would clash with ours.
void OfferNoCloseBox(SDL_Window* window, bool resizable, bool zoomable, bool minimizable);

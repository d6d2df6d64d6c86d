#pragma once

#include <string_view>

struct SDL_Window;

// The scale a high-density desktop asks for, 1 to 4 device pixels per unit:
// round(Xft.dpi / 96) from the X server's resource database (the root window's
// RESOURCE_MANAGER property, which GTK and Qt read too), resolved by Xlib's
// resource manager so that Xft*dpi and *dpi count (ResourceScale.h); 1 when
// nothing in it answers Xft.dpi with a usable number, and on any driver but
// X11. probe is any window of SDL's. Kept apart from X11Display.cpp: Xlib's
// Display type clashes with ours.
int DesktopScale(SDL_Window* probe);

#pragma once

#include <string_view>

struct SDL_Window;

// The scale a high-density desktop asks for, 1 to 4 device pixels per unit.
//
// X11: round(Xft.dpi / 96) from the X server's resource database (the root
// window's RESOURCE_MANAGER property, which GTK and Qt read too), resolved by
// Xlib's resource manager so that Xft*dpi and *dpi count; 1 when nothing in it
// answers Xft.dpi with a usable number. Wayland: the compositor's output scale, which
// SDL shows only as the pixel size of a window that allows high density against
// its size (see ResourceScale.h for X11). probe is a hidden window made with SDL_WINDOW_ALLOW_HIGHDPI. Other
// drivers: 1. Kept apart from X11Display.cpp: Xlib's Display type clashes with ours.
int DesktopScale(SDL_Window* probe);

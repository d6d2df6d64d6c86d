#pragma once

struct SDL_Window;

// Kept apart from the SDL display's files: Xlib's own Display type would clash with ours.
// The descriptor of the X connection SDL reads the window's events from, or -1
// when SDL does not run on X11.
int X11ConnectionDescriptor(SDL_Window* window);

// Moves a window that is not mapped yet, without waiting for the window
// manager to carry it out as SDL_SetWindowPosition does (10 ms and more
// wherever a window manager runs); false on any other driver. SDL learns the
// new place from the server's report.
bool MoveBeforeMapping(SDL_Window* window, int x, int y);

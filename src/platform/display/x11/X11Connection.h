#pragma once

struct SDL_Window;

// Kept apart from the X11 display's files: Xlib's own Display type would clash with ours.
// The descriptor of the X connection SDL reads the window's events from, or -1
// when SDL does not run on X11.
int X11ConnectionDescriptor(SDL_Window* window);

// Moves a window's client area to x, y as SDL_SetWindowPosition does (the
// window manager's frame, as far as SDL knows it, outside), but without
// waiting for the window manager to carry it out: SDL waits 10 ms and more
// wherever one runs, and meanwhile the window shows nothing new. False on any
// other driver. SDL learns the new place from the server's report.
bool MoveWithoutWaiting(SDL_Window* window, int x, int y);

#pragma once

struct SDL_Window;

// The X input focus where no window manager hands it out. Kept apart from the
// SDL display's files: Xlib's own Display type would clash with ours.

// Whether a window manager that follows EWMH runs on the window's screen: the
// root names a check window that names itself. False off X11.
bool X11WindowManagerRuns(SDL_Window* window);

// Gives the mapped window the X input focus; should the window go, the focus
// falls back to the root, so keys follow the pointer instead of reaching no
// one. Nothing happens off X11.
void X11TakeInputFocus(SDL_Window* window);

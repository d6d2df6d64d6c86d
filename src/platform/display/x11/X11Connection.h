#pragma once

struct SDL_Window;

// Kept apart from the X11 display's files: Xlib's own Display type would clash with ours.
// The descriptor of the X connection SDL reads the window's events from, or -1
// when SDL does not run on X11.
int X11ConnectionDescriptor(SDL_Window* window);

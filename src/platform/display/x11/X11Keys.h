#pragma once

#include <cstdint>

struct SDL_Window;

// Whether the X server holds the key down now; keycode is SDL's (SDLK_...),
// for the keys that type Latin-1 characters and the editing keys. False off
// X11 and for other keys. When it is down, delayMs and intervalMs get the
// server's auto-repeat: the wait before the first repeat, then between two.
// Kept apart from the X11 display's files: Xlib's own Display type would clash
// with ours.
bool X11KeyIsDown(SDL_Window* window, int32_t keycode, uint32_t* delayMs, uint32_t* intervalMs);

#pragma once

struct SDL_Window;

// Kept apart from the X11 display's files: Xlib's own Display type would clash with ours.
void TolerateVanishedWakeTargets();

// When the X server goes away (the session ends, a remote display drops), Xlib
// calls its I/O error handler inside whatever call noticed it and then the
// connection's exit handler, whose default ends the process. Here the handler
// marks the connection lost, and on SDL's connection the exit handler
// (XSetIOErrorExitHandler, libX11 1.7 and later) returns: Xlib then marks the
// connection broken, and that call and every later one on it return at once
// without reading or writing. The SDL call under way returns to its caller
// as any other, and from then on no thread calls SDL again.
// WatchForLostConnection goes before SDL's X11 driver starts, which keeps the
// handler it finds; KeepConnectionOf once SDL has connected, with any window.
void WatchForLostConnection();
void KeepConnectionOf(SDL_Window* window);
bool ConnectionLost();

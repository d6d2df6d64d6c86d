#pragma once

#include <string>
#include <vector>

#include "display/x11/MotifHints.h"

struct SDL_Window;

// What the display tells and asks the window manager about a native window,
// through Xlib on SDL's own connection; on any other driver nothing happens and
// the queries answer false. Main thread. Kept apart from the X11 display's
// files: Xlib's own Display type would clash with ours.

// The Motif hints for the request, and for a modal dialog the dialog window type
// and the modal state (transient-for is SDL's to set). Call it before the window
// is mapped: a window manager reads the type and the state only then.
void DescribeToWindowManager(SDL_Window* window, const FrameRequest& request);

// Where the client area's top-left pixel is on the screen, asked of the server:
// SDL's move reports may be the old place or, from some window managers, the
// frame's.
bool ClientAreaOrigin(SDL_Window* window, int* x, int* y);

// Whether a window manager runs: someone redirects the root window's children.
// Without one a window stays where it was made, and every move is the user's.
bool WindowManagerRuns(SDL_Window* window);

// Asks the window manager to take the window out of fullscreen and maximised
// state when it has put it there; true when it asked.
bool LeaveFullscreen(SDL_Window* window);

// Gives the window the keyboard focus when it is on the screen. Only for a
// window of an application that holds the focus already: a window manager may
// refuse it an activation (xfwm4 does, now and then, for a modal window).
void PassFocus(SDL_Window* window);

// Whether the window manager keeps the window minimised (iconic, or hidden).
bool IsMinimized(SDL_Window* window);

// Sets _NET_WM_ICON: width, height and the 0xAARRGGBB pixels of each size in
// turn, so the task bar and the switcher pick theirs.
void OfferIcons(SDL_Window* window, const std::vector<unsigned long>& cardinals);

// The launcher's startup sequence (DESKTOP_STARTUP_ID): MarkStartup names it
// on the window before the window is mapped, so the window manager knows whose
// start it was; EndStartup, once the window is shown, broadcasts its "remove"
// message, which ends the busy cursor.
void MarkStartup(SDL_Window* window, const std::string& id);
void EndStartup(SDL_Window* window, const std::string& id);

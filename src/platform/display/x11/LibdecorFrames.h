#pragma once

// SDL 2.26 decorates its Wayland windows through libdecor, and leaves two things
// undone that a window drawn once needs: after libdecor commits a frame's new
// state in SDL's configure handler, nothing commits the window's surface, so the
// decorations' new buffers and the configure's acknowledgement never take
// effect (with the cairo plugin the compositor shows a black window until the
// pointer passes over the title bar). And every window offers every action.
// The program takes libdecor_frame_commit in SDL's stead (the executable's
// symbol comes first) and hands each commit to a watcher.
//
// Main thread only, inside SDL's calls.

#include <functional>

struct libdecor_frame;
struct xdg_surface;

// Called after libdecor committed a frame's state; one watcher at a time,
// none after Watch(nullptr).
void WatchLibdecorCommits(std::function<void(libdecor_frame*)> watcher);

// The frame's xdg_surface, which SDL reports for its window too.
xdg_surface* LibdecorXdgSurface(libdecor_frame* frame);

// Takes away from the frame's decorations what the window does not offer:
// fullscreen always, minimise and close where not wanted.
void LimitLibdecorActions(libdecor_frame* frame, bool minimizable, bool closable);

// Gives up the frame of a window SDL has just hidden. SDL 2.26 forgets the
// frame there without releasing it: its xdg_toplevel stays, so the compositor
// keeps the window as a toplevel of ours (weston hands the keyboard back to
// the window underneath only when it goes), and libdecor keeps calling SDL
// with the window's data after SDL has freed them. Call it once per frame,
// after SDL_HideWindow and before SDL_DestroyWindow.
void ReleaseLibdecorFrame(libdecor_frame* frame);

#pragma once

#include <csetjmp>

// Kept apart from the X11 display's files: Xlib's own Display type would clash with ours.
void TolerateVanishedWakeTargets();

// When the X server goes away (the session ends, a remote display drops), Xlib
// calls its I/O error handler inside whatever call noticed it, and ends the
// process if the handler returns; SDL's teardown on the dead connection then
// spins for ever. Instead the handler marks the connection lost and jumps back
// to the point the calling thread armed around its SDL calls. From then on no
// thread may call SDL again. Install before SDL's X11 driver starts.
void WatchForLostConnection();
bool ConnectionLost();

// Makes point the calling thread's jump target (nullptr: none) and returns the
// previous one, to be put back when the SDL calls are over. The frame that calls
// setjmp(point) must stay alive while it is armed, and no object with a
// destructor may live in the frames a jump passes over.
std::jmp_buf* ArmLostConnectionJump(std::jmp_buf* point);

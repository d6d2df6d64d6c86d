#pragma once

// Kept apart from the SDL display's files: Xlib's own Display type would clash with ours.
void TolerateVanishedWakeTargets();

#pragma once

// Kept apart from SdlDisplay.cpp: Xlib's own Display type would clash with ours.
void TolerateVanishedWakeTargets();

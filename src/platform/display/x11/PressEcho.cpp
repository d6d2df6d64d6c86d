#include "PressEcho.h"

bool PressEcho::IsEcho(bool down, const Button& event)
{
    if (!down) {
        if (fDroppingRelease && event.button == fDroppedButton) {
            fDroppingRelease = false;
            return true;
        }
        fRelease = event;
        fHaveRelease = true;
        return false;
    }
    const bool echo = fHaveRelease && event.window == fRelease.window && event.button == fRelease.button
        && event.x == fRelease.x && event.y == fRelease.y && event.timestampMs - fRelease.timestampMs <= kEchoMs;
    // An echo comes once; a third press so soon is the user's again.
    fHaveRelease = false;
    if (echo) {
        fDroppingRelease = true;
        fDroppedButton = event.button;
    }
    return echo;
}

#pragma once

#include "support/Rect.h"
#include "support/SupportDefs.h"

class BWindow;

// The screen a window is on; there is one screen. Frame() comes from the installed
// display, or (0, 0)-(1023, 767) when there is none.
class BScreen {
public:
    BScreen();
    explicit BScreen(BWindow* window);

    bool IsValid() const { return true; }
    BRect Frame() const;
};

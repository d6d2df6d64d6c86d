#pragma once

#include "app/Application.h"

class BMessage;
class GameWnd;

// The application signature; the only place it is spelled.
extern const char* app_sign;

// The application object: opens the game window when the loop is ready and
// turns the hall of fame's "game over, confirmed" into a new game.
class TApp : public BApplication {
public:
    TApp();

    void MessageReceived(BMessage* message) override;
    void ReadyToRun() override;
    // The Help menu's About item goes to the game window; a request addressed
    // to the application shows nothing.
    void AboutRequested() override;

    // Owned by the toolkit once shown: the window deletes itself when it quits.
    GameWnd* gameWnd = nullptr;
};

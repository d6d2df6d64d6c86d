#include "ui/ruxel.h"

#include "app/Message.h"
#include "ui/gamewnd.h"
#include "ui/messages.h"

const char* app_sign = "application/x-vnd.Qev-Ruxel-Ti-Bopp";

TApp::TApp() : BApplication(app_sign)
{
}

void TApp::MessageReceived(BMessage* message)
{
    if (message->what == kNextGame) {
        if (gameWnd != nullptr)
            gameWnd->PostMessage(kNewGame);
        return;
    }
    BApplication::MessageReceived(message);
}

void TApp::ReadyToRun()
{
    gameWnd = new GameWnd(BRect(100, 80, 319, 559));
    gameWnd->Show();
}

void TApp::AboutRequested()
{
}

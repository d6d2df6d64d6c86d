#include "ui/fame.h"

#include "app/Message.h"

// Placeholder until the hall of fame is built: an empty modal window.
FameWnd::FameWnd(long, int remaining, int)
    : BWindow(BRect(0, 0, 370, 210), "Ruxel-Fame", 3, 2), fOpenedFor(remaining)
{
}

FameWnd::~FameWnd() = default;

void FameWnd::MessageReceived(BMessage* message)
{
    BWindow::MessageReceived(message);
}

void FameWnd::readScore() { fTable.readScore(); }
void FameWnd::writeScore() { fTable.writeScore(); }
void FameWnd::addScore(int remaining, int clicks) { fTable.addScore(remaining, clicks); }

// Keyboard play on the board: the arrows, Home and End move the focus cell,
// Space and Enter press its tile.
#include "app/Message.h"
#include "interface/InterfaceDefs.h"
#include "ui/gamewnd.h"
#include "ui/stein.h"

void GameWnd::DispatchMessage(BMessage* message, BHandler* handler)
{
    // A mouse player never sees the frame: the press that goes back to the
    // mouse hides it until the next arrow key.
    if (message != nullptr && message->what == B_MOUSE_DOWN && focus.shown) {
        BPoint where;
        if (message->FindPoint("where", &where) == B_OK && boardView->Frame().Contains(where)) {
            const BoardFocus before = focus;
            focus.shown = false;
            MoveFocusFrame(before);
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void GameWnd::BoardKey(const BMessage* message)
{
    const char* bytes = nullptr;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == '\0' || bytes[1] != '\0')
        return;
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);
    // Keys with Ctrl or Alt are the menus', also those that no item took.
    if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) != 0)
        return;
    const uint8 key = static_cast<uint8>(bytes[0]);
    if (key == B_SPACE || key == B_ENTER) {
        // Only while the frame is on the board, so a stray Space never makes a
        // move that a mouse player did not ask for. The tile posts its click
        // as for a press. A held key makes one move, not one per repeat.
        if (focus.shown && !IsKeyRepeat(message))
            SteinAt(focus.x, focus.y)->MouseDown(BPoint(11, 11));
        return;
    }
    const BoardFocus before = focus;
    if (focus.Navigate(key))
        MoveFocusFrame(before);
}

void GameWnd::FollowBlocks()
{
    const BoardFocus before = focus;
    focus.FollowBlocks(flow.game);
    MoveFocusFrame(before);
}

void GameWnd::MoveFocusFrame(const BoardFocus& before)
{
    Stein* old = SteinAt(before.x, before.y);
    Stein* now = focus.shown ? SteinAt(focus.x, focus.y) : nullptr;
    if (old != now)
        old->SetFocusFrame(false);
    if (now != nullptr)
        now->SetFocusFrame(true);
}

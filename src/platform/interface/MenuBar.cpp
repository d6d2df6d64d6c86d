#include "interface/MenuBar.h"

#include <algorithm>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/MenuItem.h"
#include "interface/Window.h"

float BMenuBar::PreferredHeight()
{
    // One line of the plain font with room for the bevel, and never less than the
    // 20 rows that the layouts below the bar start under.
    return std::max(20.0f, look::LineHeight(*be_plain_font) + 5);
}

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout),
      fResizeToFit(resizeToFit)
{
    if (fResizeToFit && layout == B_ITEMS_IN_ROW)
        ResizeTo(frame.Width(), PreferredHeight() - 1);
}

BMenuBar::~BMenuBar()
{
    CloseMenu();
}

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    if (Window()->KeyMenuBar() == nullptr)
        Window()->SetKeyMenuBar(this);
}

void BMenuBar::DetachedFromWindow()
{
    // An open menu is left alone: when the window goes, it detaches (and deletes)
    // the menu itself; see BMenu::DetachedFromWindow.
    if (Window() != nullptr && Window()->KeyMenuBar() == this)
        Window()->SetKeyMenuBar(nullptr);
    BMenu::DetachedFromWindow();
}

void BMenuBar::MouseDown(BPoint where)
{
    BMenuItem* item = ItemAt(where);
    if (item == nullptr) {
        CloseMenu();
        return;
    }
    if (fOpenMenu != nullptr && item->Submenu() == fOpenMenu) {
        CloseMenu();
        return;
    }
    OpenMenuAt(IndexOf(item));
}

bool BMenuBar::OpenMenuAt(int32 index)
{
    BMenuItem* item = ItemAt(index);
    if (item == nullptr || !item->IsEnabled() || item->Submenu() == nullptr || Window() == nullptr)
        return false;
    CloseMenu();
    fOpenMenu = item->Submenu();
    BPoint leftTop = ConvertToWindow(BPoint(item->Frame().left, Bounds().bottom + 1));
    fOpenMenu->OpenAt(Window(), leftTop, this);
    Invalidate(item->Frame());
    return true;
}

void BMenuBar::CloseMenu()
{
    if (fOpenMenu != nullptr)
        fOpenMenu->Close();
    fOpenMenu = nullptr;
}

void BMenuBar::MenuClosed(BMenu* menu)
{
    if (fOpenMenu != menu)
        return;
    fOpenMenu = nullptr;
    if (menu->Superitem() != nullptr)
        Invalidate(menu->Superitem()->Frame());
}

bool BMenuBar::ToggleByKeyboard()
{
    if (fOpenMenu != nullptr) {
        CloseMenu();
        return true;
    }
    for (int32 index = 0; index < CountItems(); index++) {
        if (OpenMenuAt(index)) {
            fOpenMenu->SelectNext(1);
            return true;
        }
    }
    return false;
}

bool BMenuBar::HandleShortcut(char upperCaseLetter)
{
    int32 modifiers = 0;
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
    BMenuItem* item = FindShortcut(upperCaseLetter, static_cast<uint32>(modifiers));
    if (item == nullptr)
        return false;
    CloseMenu();
    item->Invoke();
    return true;
}

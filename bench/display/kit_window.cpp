// The kit's side of the display benchmark: a window of the game's size (220 x 480)
// built on our toolkit and shown through the X11 display, laid out like the game's
// window (a menu bar, the board area, a status line, so fonts are loaded) and
// opened the way the game opens it (CreateX11Display), whose
// board view darkens a 20 x 20 square where it is pressed, or lightens it where
// it is dark already, as bare_window.cpp does.
// Reports like bare_window.cpp (report.h); the times come from the display's own
// present observer.
#include <cstdio>
#include <map>
#include <utility>

#include "app/Application.h"
#include "display/x11/X11Display.h"
#include "interface/InterfaceDefs.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/StringView.h"
#include "interface/View.h"
#include "interface/Window.h"

#include "kit_run.h"

namespace {

class SquareView : public BView {
public:
    explicit SquareView(BRect frame) : BView(frame, "squares", B_FOLLOW_ALL, B_WILL_DRAW)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }

    void MouseDown(BPoint where) override
    {
        bool& dark = fDarkAt[{int(where.x), int(where.y)}];
        dark = !dark;
        fDark = dark;
        fSquare = BRect(where.x - 10, where.y - 10, where.x + 9, where.y + 9);
        Invalidate(fSquare);
    }

    void Draw(BRect) override
    {
        if (!fSquare.IsValid())
            return;
        uint8 level = fDark ? 80 : 216;
        SetHighColor(level, level, level);
        FillRect(fSquare);
    }

private:
    bool fDark = false;
    BRect fSquare;
    // Whether the square at a press point is dark now.
    std::map<std::pair<int, int>, bool> fDarkAt;
};

class KitApp : public BApplication {
public:
    KitApp() : BApplication("application/x-vnd.Ruxel-display-bench") {}

    void ReadyToRun() override
    {
        BWindow* window
            = new BWindow(BRect(100, 80, 319, 559), "kit", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
        BMenuBar* bar = new BMenuBar(BRect(0, 0, 219, 19), "menu");
        BMenu* file = new BMenu("File");
        file->AddItem(new BMenuItem("New Game", new BMessage('MNGa'), 'N'));
        file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
        bar->AddItem(file);
        window->AddChild(bar);
        window->AddChild(new SquareView(BRect(0, 20, 219, 459)));
        BStringView* status = new BStringView(BRect(0, 460, 219, 479), "status", "200 blocks left");
        status->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(status);
        window->Show();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Report report(argc, argv);
    std::unique_ptr<X11Display> display = CreateX11Display();
    if (display == nullptr)
        return 1;
    PresentReport presents(report);
    display->SetPresentObserver([&](const X11Display::PresentNote& note) { presents.Presented(note.sincePressNs); });
    RunOnDisplay(report, std::move(display), [] {
        KitApp app;
        app.Run();
    });
    return 0;
}

// The game's side of the display benchmark: the game itself (its application
// object and window, opened as main opens them), with a settings folder of its
// own and the deal held. Every click is taken back when the button is released,
// which the runner does once it has seen the click on the screen, so each of its
// presses meets the same board and changes the screen: a group falls, or the
// status line says the press was refused.
// Reports like bare_window.cpp (report.h). --scale=N draws at N pixels per unit
// whatever the desktop asks for, so both scales can run side by side.
// --settings=DIR keeps the settings in DIR, which the runner keeps across
// starts as a player's home does; without it each start is a first start in a
// folder of its own.
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/Message.h"
#include "display/wayland/WaylandDisplay.h"
#include "display/x11/X11Display.h"
#include "ui/gamewnd.h"
#include "ui/ruxel.h"

#include "kit_run.h"
#include "ui/messages.h"

namespace {

// Not std::filesystem: it would link the C++ library's locale machinery into the
// program measured, hundreds of kilobytes the game itself does not carry.
void RemoveTree(const char* folder)
{
    nftw(
        folder,
        [](const char* path, const struct stat*, int, FTW*) {
            std::remove(path);
            return 0;  // on with the rest
        },
        8,
        FTW_DEPTH | FTW_PHYS);
}

class BenchGameWnd : public GameWnd {
public:
    BenchGameWnd() : GameWnd(BRect(100, 80, 319, 559)) {}
    void MessageReceived(BMessage* message) override
    {
        GameWnd::MessageReceived(message);
        if (message->what == kTileClicked)
            fTakeBack = true;
    }

    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        GameWnd::DispatchMessage(message, handler);
        // Taken back even when refused: the undo shows the count again, so a
        // second refused press still changes the status line.
        if (message->what == B_MOUSE_UP && fTakeBack) {
            fTakeBack = false;
            PostMessage(kUndoMove);
        }
    }

private:
    bool fTakeBack = false;
};

class BenchApp : public TApp {
public:
    void ReadyToRun() override
    {
        gameWnd = new BenchGameWnd;
        gameWnd->Show();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Report report(argc, argv);
    int scale = 0;
    const char* settings = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            scale = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--settings=", 11) == 0 && argv[i][11] != '\0')
            settings = argv[i] + 11;
    }
    char folder[] = "/tmp/bench-game-window-XXXXXX";
    if (settings == nullptr && mkdtemp(folder) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", settings != nullptr ? settings : folder, 1);
    // The font choice is kept beside the settings, as in a player's home.
    const std::string cache = std::string(settings != nullptr ? settings : folder) + "/cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    GameWnd::SetClock(GameWnd::HeldClock);

    PresentReport presents(report);
    // Opened as main opens it: Wayland where the session is one.
    std::unique_ptr<Display> display;
    if (ChooseWayland() != WaylandChoice::kNever) {
        if (std::unique_ptr<WaylandDisplay> wayland = CreateWaylandDisplay("game-window", scale, false)) {
            wayland->SetPresentObserver(
                [&](const WaylandDisplay::PresentNote& note) { presents.Presented(note.sincePressNs); });
            display = std::move(wayland);
        }
    }
    if (display == nullptr) {
        std::unique_ptr<X11Display> sdl = CreateX11Display("game-window", scale);
        if (sdl == nullptr)
            return 1;
        sdl->SetPresentObserver([&](const X11Display::PresentNote& note) { presents.Presented(note.sincePressNs); });
        display = std::move(sdl);
    }
    RunOnDisplay(report, std::move(display), [] {
        new BenchApp;
        be_app->Run();
        delete be_app;
    });
    if (settings == nullptr)
        RemoveTree(folder);
    return 0;
}

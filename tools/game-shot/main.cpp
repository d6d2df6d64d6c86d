// game-shot OUTPUT.png [--german] [--symbols] [--moves N] [--refused] [--open rules|about|fame] [--scale N]
// Runs the game headless with the clock held at 09:30:15 and a settings folder
// of its own, makes N moves (the first group each time), with --refused then
// presses a lone block (the status line refuses it), optionally opens one of
// the other windows, and writes the game window (or the opened window) as a
// PNG. `docs/screenshot.png` is made with `game-shot docs/screenshot.png`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "app/Application.h"
#include "display/headless/HeadlessDisplay.h"
#include "interface/Window.h"
#include "ui/gamewnd.h"
#include "ui/messages.h"
#include "ui/ruxel.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: game-shot OUTPUT.png [--german] [--symbols] [--moves N] [--refused] [--open rules|about|fame] "
                 "[--scale N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* output = nullptr;
    bool german = false;
    bool symbols = false;
    bool refused = false;
    bool lonely = true;  // a lone block was there to press when asked
    int moves = 0;
    int scale = 1;
    std::string open;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--german") == 0)
            german = true;
        else if (std::strcmp(argv[i], "--symbols") == 0)
            symbols = true;
        else if (std::strcmp(argv[i], "--refused") == 0)
            refused = true;
        else if (std::strcmp(argv[i], "--moves") == 0 && i + 1 < argc)
            moves = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--open") == 0 && i + 1 < argc)
            open = argv[++i];
        else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
            scale = std::atoi(argv[++i]);
        else if (argv[i][0] == '-' || output != nullptr)
            return Usage();
        else
            output = argv[i];
    }
    if (output == nullptr)
        return Usage();

    // Never the player's own settings.
    char folder[] = "/tmp/game-shot-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    // The first start speaks the desktop's language; the shots are English
    // unless asked otherwise.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);

    GameWnd::SetClock(GameWnd::HeldClock);
    HeadlessDisplay* display = HeadlessDisplay::InstallNew();
    display->SetScale(scale);
    TApp* app = new TApp;
    std::thread loop([app] { app->Run(); });
    display->WaitForApplicationLoop();
    display->WaitForIdle();
    GameWnd* window = app->gameWnd;

    if (german)
        window->PostMessage(kGerman);
    if (symbols)
        window->PostMessage(kSymbols);
    for (int i = 0; i < moves; i++) {
        window->Lock();
        BPoint cell(-1, -1);
        for (int x = 0; x < 10 && cell.x < 0; x++)
            for (int y = 0; y < 20 && cell.x < 0; y++)
                if (window->flow.game.feld[x][y] != 0 && window->flow.game.nachbarn[x][y] != 0)
                    cell = BPoint(x, y);
        window->Unlock();
        if (cell.x < 0)
            break;
        BMessage click(kTileClicked);
        click.AddPoint("Posi", cell);
        window->PostMessage(&click);
        display->WaitForIdle();
    }
    if (refused) {
        window->Lock();
        BPoint cell(-1, -1);
        for (int x = 0; x < 10 && cell.x < 0; x++)
            for (int y = 0; y < 20 && cell.x < 0; y++)
                if (window->flow.game.feld[x][y] != 0 && window->flow.game.nachbarn[x][y] == 0)
                    cell = BPoint(x, y);
        window->Unlock();
        if (cell.x >= 0) {
            BMessage click(kTileClicked);
            click.AddPoint("Posi", cell);
            window->PostMessage(&click);
            display->WaitForIdle();
        } else {
            std::fprintf(stderr, "game-shot: no lone block to press\n");
            lonely = false;
        }
    }
    const char* title = "Ruxel-Ti-Bopp";
    if (open == "rules") {
        window->PostMessage(kShowRules);
        title = "Info";
    } else if (open == "about") {
        window->PostMessage(B_ABOUT_REQUESTED);
        title = "About";
    } else if (open == "fame") {
        window->PostMessage(kShowHallOfFame);
        title = "Ruxel-Fame";
    }
    display->WaitForIdle();
    status_t written = lonely ? display->WritePng(display->FindWindow(title), output) : B_ERROR;

    app->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    delete app;
    Display::Install(nullptr);
    std::filesystem::remove_all(folder);
    if (!lonely)
        return 1;
    if (written != B_OK) {
        std::fprintf(stderr, "game-shot: cannot write %s\n", output);
        return 1;
    }
    std::printf("%s\n", output);
    return 0;
}

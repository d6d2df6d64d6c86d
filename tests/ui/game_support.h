#pragma once

// Shared by the game window tests: a settings folder of the test's own, a
// held clock (so every test deals the same board), and ways to look at the
// game window as a player does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "../store/settings_folder.h"
#include "display/headless/HeadlessDisplay.h"
#include "headless_session.h"
#include "interface/StringView.h"
#include "model/game.h"
#include "ui/gamewnd.h"
#include "ui/ruxel.h"

// The board colours as drawn, by colour code.
inline rgb_color TileColor(int32_t farbe)
{
    static const rgb_color kColors[6] = {
        {192, 192, 192, 255},
        {255, 0, 0, 255},
        {100, 200, 0, 255},
        {50, 0, 200, 255},
        {255, 180, 0, 255},
        {192, 0, 220, 255},
    };
    return kColors[farbe];
}

inline bool SameColor(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline std::string ColorText(rgb_color c)
{
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// The centre of tile (x, y) in the game window.
inline BPoint TileCentre(int x, int y)
{
    return BPoint(22 * x + 11, 20 + 22 * y + 11);
}

// One application lifetime of the game in the headless display.
class GameSession {
public:
    // scale: the headless screen's, before any window exists.
    explicit GameSession(int32 scale = 1)
    {
        GameWnd::SetClock(GameWnd::HeldClock);
        fSession = std::make_unique<HeadlessSession>();
        fSession->Display().SetScale(scale);
    }
    ~GameSession()
    {
        if (fSession != nullptr && !fSession->Finished())
            fSession->Quit();
        GameWnd::SetClock(nullptr);
    }

    // A first start speaks the desktop's language: the tests start in an
    // English locale unless they ask for another before Start.
    bool Start()
    {
        if (!fLocaleChosen) {
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            setenv("LANG", "C.UTF-8", 1);
        }
        auto app = std::make_unique<TApp>();
        fApp = app.get();
        return fSession->Start(std::move(app)) && fSession->Idle();
    }

    // LC_ALL, LC_MESSAGES and LANG as given (nullptr: not set) for Start.
    void SetLocale(const char* lcAll, const char* lcMessages, const char* lang)
    {
        fLocaleChosen = true;
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; i++) {
            if (values[i] != nullptr)
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
    }

    HeadlessSession& Session() { return *fSession; }
    HeadlessDisplay& Display() { return fSession->Display(); }
    bool Idle() { return fSession->Idle(); }
    TApp* App() const { return fApp; }
    GameWnd* Window() const { return fApp->gameWnd; }
    uint32 WindowId() const { return fApp->gameWnd->DisplayId(); }

    // A copy of the game's board, read with the window locked.
    Felder Board()
    {
        Felder copy;
        GameWnd* window = Window();
        window->Lock();
        copy.Kopie(&window->flow.game);
        copy.next = nullptr;
        window->Unlock();
        return copy;
    }

    template <class Function> auto Locked(Function function)
    {
        GameWnd* window = Window();
        window->Lock();
        struct Unlock {
            GameWnd* w;
            ~Unlock() { w->Unlock(); }
        } unlock{window};
        return function(window);
    }

    std::string Status()
    {
        return Locked([](GameWnd* w) { return std::string(w->statusView->Text()); });
    }

    bool PressTile(int x, int y, uint32 buttons = 1)
    {
        return fSession->Display().InjectPress(Window()->Frame().LeftTop() + TileCentre(x, y), buttons);
    }

    // A cell that can be taken, or x = -1 when the game is over.
    BPoint AnyGroup()
    {
        return Locked([](GameWnd* w) {
            for (int x = 0; x < 10; x++)
                for (int y = 0; y < 20; y++)
                    if (w->flow.game.feld[x][y] != 0 && w->flow.game.nachbarn[x][y] != 0)
                        return BPoint(x, y);
            return BPoint(-1, -1);
        });
    }

    // The colour at every tile's centre, read from the window's pixels,
    // against the board: the first mismatch, or "" when all agree.
    std::string TilesShow(const Felder& board)
    {
        for (int x = 0; x < 10; x++) {
            for (int y = 0; y < 20; y++) {
                BPoint p = TileCentre(x, y);
                rgb_color seen = Display().PixelAt(WindowId(), int32(p.x), int32(p.y));
                rgb_color wanted = TileColor(board.feld[x][y]);
                if (!SameColor(seen, wanted))
                    return "tile (" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + ColorText(seen)
                        + ", wanted " + ColorText(wanted);
            }
        }
        return "";
    }

private:
    std::unique_ptr<HeadlessSession> fSession;
    bool fLocaleChosen = false;
    TApp* fApp = nullptr;
};

#pragma once

#include <cstdint>
#include <ctime>

#include "model/game.h"

// What the game flow asks of the window that shows it: five operations on
// the tiles, the status line, the Undo item and the hall of fame, and the
// clock a deal is seeded from. The game window implements it; tests and
// benchmarks put stand-ins in its place. Called in the window's thread.
class GameView {
public:
    virtual ~GameView() = default;

    // The tile of (x, y) stores both values and redraws when either changed.
    virtual void SetTile(int x, int y, int32_t farbe, int32_t nachbarn) = 0;
    // Redraws the tile of (x, y) even when its values did not change.
    virtual void InvalidateTile(int x, int y) = 0;
    virtual void SetStatusText(const char* utf8) = 0;
    virtual void SetUndoEnabled(bool enabled) = 0;
    // The game is over: record the result and let the player enter a name.
    virtual void OpenHallOfFame(int32_t blocksLeft, int32_t clicks) = 0;

    // The local time a new deal is seeded from; tests hold it still.
    virtual std::tm LocalTime() const { return Game::LocalTime(); }
};

// Drives one game from the deal through clicks and take-backs to its end.
// It knows no toolkit: it reaches the window only through the GameView it is
// given, which must outlive it. The game window holds one as its `flow` and
// forwards menu_newGame, geklickt, anzeigen and ShowStatuszeile to it.
class GameFlow {
public:
    // Status line modes: 1 shows nothing (a window not yet dealt), 2 greets,
    // 3 refuses a click, 4 counts the blocks left.
    enum : int32_t {
        kStatusNone = 1,
        kStatusGreeting = 2,
        kStatusRefused = 3,
        kStatusRemaining = 4,
    };

    explicit GameFlow(GameView& view) : fView(view) {}
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // Not called by the constructor: the view may not be built yet.
    void menu_newGame();
    void geklickt(int x, int y);
    void anzeigen();
    // Mode 0 shows the remembered mode again, in the current language.
    void ShowStatuszeile(int mode);
    // The undo command, 'MZzu'.
    void menu_undo();

    Game game;
    int32_t clicks = 0;  // equals the depth of the undo stack
    int32_t statusMode = kStatusNone;
    int32_t lang = 1;  // 0 German, anything else English

private:
    GameView& fView;
};

#pragma once

#include <cstdint>
#include <ctime>

#include "model/game.h"

// Drives one game from the deal through clicks and take-backs to its end.
// It knows no toolkit: it reaches the window only through the pure virtual
// window-side operations below. The game window derives from BWindow and
// from this class and implements them, so its menu_newGame, geklickt and so
// on are these functions. Everything here runs in the game window's thread.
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

    GameFlow() = default;
    virtual ~GameFlow() = default;
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // Not called by the constructor: the window-side operations are virtual,
    // so the deriving window deals once it is built.
    void menu_newGame();
    void geklickt(int x, int y);
    void anzeigen();
    // Mode 0 shows the remembered mode again, in the current language.
    void ShowStatuszeile(int mode);
    // The undo command, 'MZzu'.
    void menu_undo();

    Game game;
    int32_t clicks = 0;                 // equals the depth of the undo stack
    int32_t statusMode = kStatusNone;
    int32_t lang = 1;                   // 0 German, anything else English

protected:
    // Window-side operations.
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

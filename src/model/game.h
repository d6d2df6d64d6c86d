#pragma once

#include <cstdint>
#include <ctime>

// One board position: the live one inside Game, or an undo snapshot.
// A plain record; Kopie copies it whole, link included.
struct Felder {
    // feld[x][y] keeps one column's cells together, top row first, so the
    // cell (x, y) is element x * kRows + y.
    static constexpr int kColumns = 10;
    static constexpr int kRows = 20;

    int32_t feld[kColumns][kRows];  // colour codes: 0 empty, 1 to 5 blocks
    int32_t anzahl;                 // blocks on the board
    Felder* next = nullptr;         // next older snapshot, or null

    void Kopie(const Felder* from);
};

// The live game: the current position, whose link heads the undo stack,
// and the neighbour masks. It owns every snapshot on that stack.
struct Game : Felder {
    // Mask bits: the side on which a block of the same colour lies.
    static constexpr int32_t kAbove = 1;
    static constexpr int32_t kBelow = 2;
    static constexpr int32_t kLeft = 4;
    static constexpr int32_t kRight = 8;
    static constexpr int32_t kEmptyMask = 15;

    int32_t nachbarn[kColumns][kRows];

    Game();
    ~Game();
    // A copy would share the undo chain and free it twice.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void clearHistory();
    // Deals from the current local time.
    void Mischen();
    // The same deal for a given local time, so that tests can hold it still.
    void Mischen(const std::tm& now);
    void Entfernen(int x, int y);
    void Verdichten();
    int32_t getNachbarn();

    // 60 * minutes + 12 * hours + seconds: at most 3 876, and different
    // times of day can share a seed.
    static unsigned int Seed(const std::tm& now);
    // The current local time, read without the shared buffer of localtime.
    static std::tm LocalTime();
};

#pragma once

#include <cstdint>

struct Felder;

// The cell that the keyboard plays on: where it stands and whether its frame
// is on the board. It starts hidden at the bottom-left cell, where the blocks
// are sure to be.
struct BoardFocus {
    int x = 0;
    int y = 19;
    bool shown = false;

    // Answers the navigation keys (arrows, Home, End; the key bytes of
    // B_KEY_DOWN) and returns whether the key was one. An arrow while the
    // frame is hidden only shows it, so the player sees where it stands
    // before it moves; at the board's edges it stops.
    bool Navigate(uint8_t key);

    // After the board closed up under an empty focus cell: down to the top
    // block of its column, else to the nearest column on the left that has
    // blocks. Keeps the cell when it holds a block or the board is empty.
    void FollowBlocks(const Felder& board);
};

#include "ui/board_focus.h"

#include <algorithm>

#include "interface/InterfaceDefs.h"
#include "model/game.h"

bool BoardFocus::Navigate(uint8_t key)
{
    int column = x;
    int row = y;
    switch (key) {
        case B_LEFT_ARROW:
            column--;
            break;
        case B_RIGHT_ARROW:
            column++;
            break;
        case B_UP_ARROW:
            row--;
            break;
        case B_DOWN_ARROW:
            row++;
            break;
        case B_HOME:
            shown = true;
            x = 0;
            return true;
        case B_END:
            shown = true;
            x = Felder::kColumns - 1;
            return true;
        default:
            return false;
    }
    if (!shown) {
        shown = true;
        return true;
    }
    x = std::clamp(column, 0, Felder::kColumns - 1);
    y = std::clamp(row, 0, Felder::kRows - 1);
    return true;
}

void BoardFocus::FollowBlocks(const Felder& board)
{
    if (board.feld[x][y] != 0)
        return;
    // Blocks lie in one run at the bottom of a column, so below an empty cell
    // the first block is the column's top one.
    for (int column = x; column >= 0; column--) {
        for (int row = y; row < Felder::kRows; row++) {
            if (board.feld[column][row] != 0) {
                x = column;
                y = row;
                return;
            }
        }
    }
}

#pragma once

// Boards as ASCII pictures: one line per row, '.' an empty cell, '1' to '5'
// the colours. A picture of n lines shows the bottom n rows; the rows above
// are empty, and short lines are padded with empty cells on the right.
// A letter 'a' to 'e' is a block of colour 1 to 5 that marks the cell a test
// clicks.

#include <string>
#include <vector>

#include "model/game.h"

struct Cell {
    int x = -1;
    int y = -1;
};

inline std::vector<std::string> PictureLines(const char* picture)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = picture;; p++) {
        if (*p == '\n' || *p == '\0') {
            if (!line.empty() || *p == '\n')
                lines.push_back(line);
            line.clear();
            if (*p == '\0')
                break;
        } else if (*p != ' ') {
            line += *p;
        }
    }
    return lines;
}

// Fills the board from the picture and sets anzahl to its number of blocks.
// Returns the marked cell, if any.
inline Cell Draw(Felder& board, const char* picture)
{
    std::vector<std::string> lines = PictureLines(picture);
    Cell marked;
    board.anzahl = 0;
    for (int x = 0; x < Felder::kColumns; x++)
        for (int y = 0; y < Felder::kRows; y++)
            board.feld[x][y] = 0;
    const int firstRow = Felder::kRows - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        const int y = firstRow + static_cast<int>(i);
        for (size_t x = 0; x < lines[i].size() && x < Felder::kColumns; x++) {
            char c = lines[i][x];
            if (c >= 'a' && c <= 'e') {
                marked = {static_cast<int>(x), y};
                c = static_cast<char>(c - 'a' + '1');
            }
            if (c >= '1' && c <= '5') {
                board.feld[x][y] = c - '0';
                board.anzahl++;
            }
        }
    }
    return marked;
}

// The board drawn from its highest non-empty row down, lines padded to ten
// cells, so that it compares with Normal() of a picture.
inline std::string Picture(const Felder& board)
{
    std::string out;
    bool started = false;
    for (int y = 0; y < Felder::kRows; y++) {
        std::string line;
        bool any = false;
        for (int x = 0; x < Felder::kColumns; x++) {
            const int32_t c = board.feld[x][y];
            any = any || c != 0;
            line += c == 0 ? '.' : (c >= 1 && c <= 9 ? static_cast<char>('0' + c) : '?');
        }
        started = started || any;
        if (started)
            out += line + "\n";
    }
    return out;
}

// A picture in the form Picture() writes: marks turned into colours.
inline std::string Normal(const char* picture)
{
    Felder board;
    Draw(board, picture);
    return Picture(board);
}

// The masks of the rows a picture of n lines covers, one hex digit per cell.
inline std::string MaskPicture(const Game& game, int rows)
{
    std::string out;
    for (int y = Felder::kRows - rows; y < Felder::kRows; y++) {
        for (int x = 0; x < Felder::kColumns; x++) {
            const int32_t m = game.nachbarn[x][y];
            out += m >= 0 && m <= 15 ? "0123456789abcdef"[m] : '?';
        }
        out += "\n";
    }
    return out;
}

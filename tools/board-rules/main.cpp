// The game's own rules for scripts (the web page's test and benchmark): reads a board (20 lines of 10
// colour digits, 0 for empty, top row first) from standard input, presses the
// block at column x, row y and prints the board that follows, or "refused"
// when the rules refuse the press. With no press it prints every block that a
// press would remove, one "x y" a line. With --deal it prints the board the
// game deals at a local time of day instead.
//
//   board-rules [x y] < board
//   board-rules --deal hour minute second

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "model/game.h"

namespace {

void Print(const Game& game)
{
    for (int y = 0; y < Felder::kRows; y++) {
        for (int x = 0; x < Felder::kColumns; x++)
            std::putchar('0' + game.feld[x][y]);
        std::putchar('\n');
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Game game;
    if (argc == 5 && std::strcmp(argv[1], "--deal") == 0) {
        std::tm now{};
        now.tm_hour = std::atoi(argv[2]);
        now.tm_min = std::atoi(argv[3]);
        now.tm_sec = std::atoi(argv[4]);
        game.Mischen(now);
        Print(game);
        return 0;
    }
    game.anzahl = 0;
    std::string line;
    for (int y = 0; y < Felder::kRows; y++) {
        if (!std::getline(std::cin, line) || line.size() < size_t(Felder::kColumns)) {
            std::fprintf(stderr, "board-rules: row %d is missing or short\n", y);
            return 2;
        }
        for (int x = 0; x < Felder::kColumns; x++) {
            int colour = line[size_t(x)] - '0';
            if (colour < 0 || colour > 5) {
                std::fprintf(stderr, "board-rules: bad colour at %d %d\n", x, y);
                return 2;
            }
            game.feld[x][y] = colour;
            game.anzahl += colour != 0;
        }
    }
    game.getNachbarn();
    if (argc == 1) {
        for (int y = 0; y < Felder::kRows; y++)
            for (int x = 0; x < Felder::kColumns; x++)
                if (game.feld[x][y] != 0 && game.nachbarn[x][y] != 0)
                    std::printf("%d %d\n", x, y);
        return 0;
    }
    if (argc != 3)
        return 2;
    int x = std::atoi(argv[1]);
    int y = std::atoi(argv[2]);
    if (x < 0 || x >= Felder::kColumns || y < 0 || y >= Felder::kRows || game.feld[x][y] == 0
        || game.nachbarn[x][y] == 0) {
        std::printf("refused\n");
        return 0;
    }
    game.Entfernen(x, y);
    game.Verdichten();
    Print(game);
    return 0;
}

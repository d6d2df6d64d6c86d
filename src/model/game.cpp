#include "model/game.h"

#include <cstdlib>
#include <cstring>

void Felder::Kopie(const Felder* from)
{
    anzahl = from->anzahl;
    next = from->next;
    std::memcpy(feld, from->feld, sizeof feld);
}

Game::Game()
{
    anzahl = 200;
    std::memset(feld, 0, sizeof feld);
    // Not shown before the first deal, but a click judged before it must
    // read defined masks: those of an empty board.
    for (auto& column : nachbarn)
        for (int32_t& mask : column)
            mask = kEmptyMask;
}

Game::~Game()
{
    clearHistory();
}

void Game::clearHistory()
{
    while (next != nullptr) {
        Felder* older = next->next;
        delete next;
        next = older;
    }
}

unsigned int Game::Seed(const std::tm& now)
{
    return static_cast<unsigned int>(60 * now.tm_min + 12 * now.tm_hour + now.tm_sec);
}

std::tm Game::LocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void Game::Mischen()
{
    Mischen(LocalTime());
}

void Game::Mischen(const std::tm& now)
{
    // One seeding, then one draw per cell in index order: the deal of a
    // given time is always the same board.
    srand(Seed(now));
    for (int x = 0; x < kColumns; x++)
        for (int y = 0; y < kRows; y++)
            feld[x][y] = static_cast<int32_t>(random() % 5 + 1);
    anzahl = 200;
    clearHistory();
}

void Game::Entfernen(int x, int y)
{
    const int32_t c = feld[x][y];
    // Emptied before the neighbours are visited, so no cell is counted twice.
    feld[x][y] = 0;
    anzahl--;
    if (x > 0 && feld[x - 1][y] == c)
        Entfernen(x - 1, y);
    if (x < kColumns - 1 && feld[x + 1][y] == c)
        Entfernen(x + 1, y);
    if (y > 0 && feld[x][y - 1] == c)
        Entfernen(x, y - 1);
    if (y < kRows - 1 && feld[x][y + 1] == c)
        Entfernen(x, y + 1);
}

void Game::Verdichten()
{
    // Right to left, so that the columns right of x already form a run of
    // non-empty columns followed by empty ones when x is closed.
    for (int x = kColumns - 1; x >= 0; x--) {
        int32_t* column = feld[x];
        int top = -1;
        for (int y = 0; y < kRows; y++) {
            if (column[y] != 0) {
                if (top < 0)
                    top = y;
            } else if (top >= 0) {
                // Every gap below the run pulls the whole run down one row.
                std::memmove(&column[top + 1], &column[top], sizeof(int32_t) * (y - top));
                column[top] = 0;
                top++;
            }
        }
        if (column[kRows - 1] != 0)
            continue;
        int last = -1;
        for (int k = x + 1; k < kColumns; k++) {
            if (feld[k][kRows - 1] != 0) {
                std::memcpy(feld[k - 1], feld[k], sizeof feld[k]);
                last = k;
            }
        }
        if (last >= 0)
            std::memset(feld[last], 0, sizeof feld[last]);
    }
}

int32_t Game::getNachbarn()
{
    int32_t isolated = 0;
    for (int x = 0; x < kColumns; x++) {
        for (int y = 0; y < kRows; y++) {
            const int32_t c = feld[x][y];
            if (c == 0) {
                nachbarn[x][y] = kEmptyMask;
                continue;
            }
            int32_t m = 0;
            if (y > 0 && feld[x][y - 1] == c)
                m |= kAbove;
            if (y < kRows - 1 && feld[x][y + 1] == c)
                m |= kBelow;
            if (x > 0 && feld[x - 1][y] == c)
                m |= kLeft;
            if (x < kColumns - 1 && feld[x + 1][y] == c)
                m |= kRight;
            if (m == 0)
                isolated++;
            nachbarn[x][y] = m;
        }
    }
    return isolated;
}

#include "model/game.h"

#include <cstdlib>
#include <cstring>

#include "model/random_sequence.h"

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
#if defined(__GLIBC__)
    srand(Seed(now));
    for (int x = 0; x < kColumns; x++)
        for (int y = 0; y < kRows; y++)
            feld[x][y] = static_cast<int32_t>(random() % 5 + 1);
#else
    // Here srand() does not seed random(): the sequence the desktop draws
    // comes from our own copy of it.
    RandomSequence numbers(Seed(now));
    for (int x = 0; x < kColumns; x++)
        for (int y = 0; y < kRows; y++)
            feld[x][y] = numbers.Next() % 5 + 1;
#endif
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
        // Most columns are untouched by a move: a column has a gap to close
        // only where a block stands over an empty cell. Counted without
        // branches, so that the test costs little.
        int gaps = 0;
        for (int y = 0; y < kRows - 1; y++)
            gaps += (column[y] != 0) & (column[y + 1] == 0);
        if (gaps != 0) {
            // The fall: the blocks keep their order and end at the bottom,
            // which is where pulling the run down one row per gap leaves them.
            int to = kRows - 1;
            for (int y = kRows - 1; y >= 0; y--) {
                if (column[y] != 0)
                    column[to--] = column[y];
            }
            for (; to >= 0; to--)
                column[to] = 0;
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

namespace {

constexpr int kCells = Felder::kColumns * Felder::kRows;

// Colour codes are 0 to 5, so -1 stands for "no cell" and never matches.
constexpr int32_t kOffBoard = -1;

// The sides on which a cell has a neighbour at all; the board's edge clears
// the others.
struct Sides {
    int32_t bits[kCells];
};
constexpr Sides MakeSides()
{
    Sides sides{};
    for (int i = 0; i < kCells; i++) {
        const int x = i / Felder::kRows;
        const int y = i % Felder::kRows;
        sides.bits[i] = (y > 0 ? Game::kAbove : 0) | (y < Felder::kRows - 1 ? Game::kBelow : 0)
            | (x > 0 ? Game::kLeft : 0) | (x < Felder::kColumns - 1 ? Game::kRight : 0);
    }
    return sides;
}
constexpr Sides kSides = MakeSides();

}  // namespace

int32_t Game::getNachbarn()
{
    // The board as one run of cells, column after column, with a column of
    // "no cell" on either side and one more cell at each end. Then every
    // neighbour is a fixed distance away (1 up or down, 20 left or right),
    // the pass has no branches and the compiler can take several cells at
    // once. A neighbour read across the top or bottom edge lands in the
    // next column; kSides clears those bits.
    constexpr int kMargin = kRows + 1;
    int32_t padded[kMargin + kCells + kMargin];
    for (int i = 0; i < kMargin; i++) {
        padded[i] = kOffBoard;
        padded[kMargin + kCells + i] = kOffBoard;
    }
    std::memcpy(padded + kMargin, feld, sizeof feld);
    const int32_t* cells = padded + kMargin;

    int32_t masks[kCells];
    int32_t isolated = 0;
    for (int i = 0; i < kCells; i++) {
        const int32_t c = cells[i];
        const int32_t m = ((cells[i - 1] == c ? kAbove : 0) | (cells[i + 1] == c ? kBelow : 0)
                           | (cells[i - kRows] == c ? kLeft : 0) | (cells[i + kRows] == c ? kRight : 0))
            & kSides.bits[i];
        masks[i] = c == 0 ? kEmptyMask : m;
        // An empty cell has the mask 15, so only blocks can count.
        isolated += masks[i] == 0;
    }
    std::memcpy(nachbarn, masks, sizeof nachbarn);
    return isolated;
}

#include "model/game_flow.h"

#include <cstdio>

void GameFlow::menu_newGame()
{
    clicks = 0;
    game.Mischen(fView.LocalTime());
    // A new deal is never reported as finished, so the count is not looked at.
    game.getNachbarn();
    for (int x = 0; x < Felder::kColumns; x++) {
        for (int y = 0; y < Felder::kRows; y++) {
            fView.SetTile(x, y, game.feld[x][y], game.nachbarn[x][y]);
            fView.InvalidateTile(x, y);
        }
    }
    ShowStatuszeile(kStatusGreeting);
    fView.SetUndoEnabled(false);
}

void GameFlow::geklickt(int x, int y)
{
    // A cell off the board is refused like an empty one, so a stray message
    // can never index outside the arrays.
    const bool onBoard = x >= 0 && x < Felder::kColumns && y >= 0 && y < Felder::kRows;
    if (!onBoard || game.feld[x][y] == 0 || game.nachbarn[x][y] == 0) {
        ShowStatuszeile(kStatusRefused);
        return;
    }
    Felder* snapshot = new Felder;
    snapshot->Kopie(&game);
    fView.SetUndoEnabled(true);
    game.next = snapshot;
    game.Entfernen(x, y);
    game.Verdichten();
    clicks++;
    anzeigen();
}

void GameFlow::anzeigen()
{
    ShowStatuszeile(kStatusRemaining);
    const int32_t isolated = game.getNachbarn();
    for (int x = 0; x < Felder::kColumns; x++)
        for (int y = 0; y < Felder::kRows; y++)
            fView.SetTile(x, y, game.feld[x][y], game.nachbarn[x][y]);
    if (isolated != game.anzahl)
        return;
    fView.OpenHallOfFame(isolated, clicks);
}

void GameFlow::ShowStatuszeile(int mode)
{
    if (mode != 0)
        statusMode = mode;
    else
        mode = statusMode;
    const bool english = lang != 0;
    switch (mode) {
        case kStatusGreeting:
            fView.SetStatusText(english ? "let's go" : "auf geht's");
            break;
        case kStatusRefused:
            fView.SetStatusText(english ? "invalid selection" : "ungültige Auswahl");
            break;
        case kStatusRemaining: {
            char text[64];
            std::snprintf(text,
                          sizeof text,
                          english ? "%d blocks remaining" : "es bleiben %d Steine",
                          static_cast<int>(game.anzahl));
            fView.SetStatusText(text);
            break;
        }
        default:
            // The initial mode 1 and any unknown mode leave the line as it is.
            break;
    }
}

void GameFlow::menu_undo()
{
    if (Felder* snapshot = game.next) {
        // The snapshot carries the older head, so one copy restores the
        // board, the count and the stack.
        game.Kopie(snapshot);
        fView.SetUndoEnabled(game.next != nullptr);
        delete snapshot;
        clicks--;
    }
    anzeigen();
}

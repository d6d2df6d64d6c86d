#pragma once

#include "interface/Window.h"
#include "store/score_table.h"

class BMessage;
class BTextControl;

// The modal hall of fame. Opened for a finished game it ranks the result in
// and, when it enters, asks for the player's name; opened for viewing (-1) it
// offers a reset. It saves only through its buttons.
class FameWnd : public BWindow {
public:
    FameWnd(long lang, int remaining, int clicks);
    ~FameWnd() override;

    void MessageReceived(BMessage* message) override;
    // Asked only when the application quits: a logout, a signal or a lost
    // display. The close box and the buttons never come here.
    bool QuitRequested() override;

    // The table of this window, loaded when it is built; the result is
    // already ranked in.
    const ScoreTable& Table() const { return fTable; }
    BTextControl* NameField() const { return fNameField; }

    // The longest name the field takes, in characters.
    static constexpr int32 kMaximumNameLength = 100;

private:
    // Asks before the table is emptied; true for Reset.
    bool ResetConfirmed();
    void readScore();
    ScoreSave writeScore();
    // Tells the player of a save that failed, once a run, and of one that
    // caught up after it; what became of the table is always on standard error.
    void TellOf(const ScoreSave& save);
    void addScore(int remaining, int clicks);

    ScoreTable fTable;
    int32 fOpenedFor;                    // < 0: opened for viewing
    long fLanguage;                      // 0: German
    BTextControl* fNameField = nullptr;  // only with a new entry
    bool fKept = false;                  // the new entry was confirmed
};

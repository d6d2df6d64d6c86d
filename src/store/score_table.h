#pragma once

#include <functional>

#include "support/String.h"
#include "support/SupportDefs.h"

class TPreferences;

// What a save of the table did, for the window that tells the player.
struct ScoreSave {
    status_t status = B_OK;  // B_OK when the file holds the table
    BString path;            // the settings file
    bool caughtUp = false;   // results an earlier save could not keep are in it now
};

// The hall of fame: up to ten results in rank order, kept in the settings
// file under Anzahl and P%d, Z%d, I%d, N%d. Fewer remaining blocks rank
// first, then fewer clicks; equal results keep the order they entered in.
class ScoreTable {
public:
    static constexpr int32 kMaximumEntries = 10;
    static constexpr int32 kNoNewEntry = -2;

    // Seconds on the real-time clock, for the date of a new result.
    using Clock = std::function<int32()>;
    static int32 RealTimeClock();

    explicit ScoreTable(Clock clock = RealTimeClock);

    int32 count = 0;               // valid entries, 0 to 10
    int32 newEntry = kNoNewEntry;  // placed by addScore, or kNoNewEntry
    int32 remaining[kMaximumEntries] = {};
    int32 clicks[kMaximumEntries] = {};
    int32 date[kMaximumEntries] = {};  // 0 means no date
    BString name[kMaximumEntries];

    // Loads count and entries from the settings file; missing keys take
    // their defaults, and names without a key are left as they are. Results
    // that a failed save could not keep are ranked in, so that the hall of
    // fame shows them until the program ends.
    void readScore();
    // Stores count and entries 0 to count - 1; keys of entries behind count
    // stay in the file untouched. Only the reset writes a table this way, so
    // results kept from a failed save go once it is saved.
    ScoreSave writeScore();
    // Ranks a result in, dated now, and sets newEntry; a result that does
    // not qualify for a full table changes nothing.
    void addScore(int32 remainingBlocks, int32 clickCount);
    // Stores the new entry under the given name: with the settings file locked,
    // reads the table as it is in the file now, ranks this entry's result (its
    // remaining blocks, clicks and date) into it and writes it back. The table
    // in memory becomes the stored one and newEntry its new place. Without a new
    // entry it does nothing. When the save fails, the result is kept in memory
    // for the rest of the run, and every later save of the settings tries again.
    ScoreSave confirmEntry(const char* name);

    // For another save of the settings file (the game window's): ranks the
    // results kept from a failed save into preferences and saves it.
    static ScoreSave SaveWithUnsaved(TPreferences& preferences);

private:
    void Load(const TPreferences& preferences);
    void RankInUnsaved();
    void Store(TPreferences& preferences) const;
    void RankIn(int32 remainingBlocks, int32 clickCount, int32 resultDate);

    Clock fClock;
};

#pragma once

#include <functional>

#include "support/String.h"
#include "support/SupportDefs.h"

class TPreferences;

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

    int32 count = 0;                    // valid entries, 0 to 10
    int32 newEntry = kNoNewEntry;       // placed by addScore, or kNoNewEntry
    int32 remaining[kMaximumEntries] = {};
    int32 clicks[kMaximumEntries] = {};
    int32 date[kMaximumEntries] = {};   // 0 means no date
    BString name[kMaximumEntries];

    // Loads count and entries from the settings file; missing keys take
    // their defaults, and names without a key are left as they are.
    void readScore();
    // Stores count and entries 0 to count - 1; keys of entries behind count
    // stay in the file untouched.
    void writeScore();
    // Ranks a result in, dated now, and sets newEntry; a result that does
    // not qualify for a full table changes nothing.
    void addScore(int32 remainingBlocks, int32 clickCount);
    // Stores the new entry under the given name: with the settings file locked,
    // reads the table as it is in the file now, ranks this entry's result (its
    // remaining blocks, clicks and date) into it and writes it back. The table
    // in memory becomes the stored one and newEntry its new place. Without a new
    // entry it does nothing.
    void confirmEntry(const char* name);

private:
    void Load(const TPreferences& preferences);
    void Store(TPreferences& preferences) const;
    void RankIn(int32 remainingBlocks, int32 clickCount, int32 resultDate);

    Clock fClock;
};

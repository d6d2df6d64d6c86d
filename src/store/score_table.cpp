#include "store/score_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/Clock.h"
#include "store/preferences.h"

namespace {

struct EntryKeys {
    char remaining[16];
    char clicks[16];
    char date[16];
    char name[16];

    explicit EntryKeys(int32 index)
    {
        snprintf(remaining, sizeof remaining, "P%d", static_cast<int>(index));
        snprintf(clicks, sizeof clicks, "Z%d", static_cast<int>(index));
        snprintf(date, sizeof date, "I%d", static_cast<int>(index));
        snprintf(name, sizeof name, "N%d", static_cast<int>(index));
    }
};

}  // namespace

int32 ScoreTable::RealTimeClock()
{
    // Stored as int32 like every settings value; good until 2038.
    return static_cast<int32>(real_time_clock());
}

ScoreTable::ScoreTable(Clock clock) : fClock(clock ? std::move(clock) : Clock(RealTimeClock)) {}

void ScoreTable::readScore()
{
    TPreferences preferences(kSettingsFileName);
    // The count indexes the arrays: a stored value outside 0 to 10 is bounded
    // before any entry is read.
    count = std::clamp(preferences.GetInt32("Anzahl", 0), int32(0), kMaximumEntries);
    for (int32 index = 0; index < count; index++) {
        EntryKeys keys(index);
        remaining[index] = preferences.GetInt32(keys.remaining, 0);
        clicks[index] = preferences.GetInt32(keys.clicks, 100);
        date[index] = preferences.GetInt32(keys.date, 0);
        const char* text = nullptr;
        if (preferences.FindString(keys.name, &text) == B_OK)
            name[index].SetTo(text);
    }
}

void ScoreTable::writeScore()
{
    TPreferences preferences(kSettingsFileName);
    int32 stored = std::clamp(count, int32(0), kMaximumEntries);
    preferences.SetInt32("Anzahl", stored);
    for (int32 index = 0; index < stored; index++) {
        EntryKeys keys(index);
        preferences.SetInt32(keys.remaining, remaining[index]);
        preferences.SetInt32(keys.clicks, clicks[index]);
        preferences.SetInt32(keys.date, date[index]);
        preferences.SetString(keys.name, name[index].String());
    }
}

void ScoreTable::addScore(int32 remainingBlocks, int32 clickCount)
{
    int32 entries = std::clamp(count, int32(0), kMaximumEntries);
    newEntry = kNoNewEntry;
    // From the bottom up, every entry that ranks behind the new result moves
    // down one place before its slot is taken; the tenth falls off.
    for (int32 index = entries - 1; index >= 0; index--) {
        bool behind = remainingBlocks < remaining[index]
            || (remainingBlocks == remaining[index] && clickCount < clicks[index]);
        if (!behind)
            continue;
        if (index < kMaximumEntries - 1) {
            remaining[index + 1] = remaining[index];
            clicks[index + 1] = clicks[index];
            name[index + 1] = name[index];
            date[index + 1] = date[index];
        }
        newEntry = index;
    }
    if (newEntry == kNoNewEntry && entries < kMaximumEntries)
        newEntry = entries;
    if (newEntry == kNoNewEntry)
        return;
    remaining[newEntry] = remainingBlocks;
    clicks[newEntry] = clickCount;
    date[newEntry] = fClock();
    if (entries < kMaximumEntries)
        count = entries + 1;
}

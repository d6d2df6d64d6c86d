#include "store/score_table.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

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

// Confirmed results that no save has kept yet, for the rest of the run.
struct UnsavedResult {
    int32 remaining;
    int32 clicks;
    int32 date;
    BString name;
};

std::mutex sUnsavedMutex;
std::vector<UnsavedResult> sUnsaved;

bool HasUnsaved()
{
    std::lock_guard<std::mutex> guard(sUnsavedMutex);
    return !sUnsaved.empty();
}

// After a save: a kept file holds every result kept before, or, after a
// reset, the player wanted them gone.
ScoreSave NoteSave(status_t status, const char* path, bool hadUnsaved)
{
    ScoreSave save;
    save.status = status;
    save.path = path;
    if (status == B_OK && hadUnsaved) {
        std::lock_guard<std::mutex> guard(sUnsavedMutex);
        sUnsaved.clear();
        save.caughtUp = true;
    }
    return save;
}

}  // namespace

int32 ScoreTable::RealTimeClock()
{
    // Stored as int32 like every settings value; good until 2038.
    return static_cast<int32>(real_time_clock());
}

ScoreTable::ScoreTable(Clock clock) : fClock(clock ? std::move(clock) : Clock(RealTimeClock))
{
}

void ScoreTable::Load(const TPreferences& preferences)
{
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
    RankInUnsaved();
}

void ScoreTable::RankInUnsaved()
{
    std::vector<UnsavedResult> unsaved;
    {
        std::lock_guard<std::mutex> guard(sUnsavedMutex);
        unsaved = sUnsaved;
    }
    const int32 keptEntry = newEntry;
    for (const UnsavedResult& result : unsaved) {
        // Another copy of the game may have saved it meanwhile from its own
        // memory; no result is there twice.
        bool present = false;
        for (int32 index = 0; index < count && !present; index++)
            present = remaining[index] == result.remaining && clicks[index] == result.clicks
                && date[index] == result.date && name[index] == result.name;
        if (present)
            continue;
        RankIn(result.remaining, result.clicks, result.date);
        if (newEntry != kNoNewEntry)
            name[newEntry] = result.name;
    }
    newEntry = keptEntry;
}

void ScoreTable::Store(TPreferences& preferences) const
{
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

void ScoreTable::readScore()
{
    TPreferences preferences(kSettingsFileName);
    Load(preferences);
}

ScoreSave ScoreTable::writeScore()
{
    const bool hadUnsaved = HasUnsaved();
    TPreferences preferences(kSettingsFileName);
    Store(preferences);
    return NoteSave(preferences.Save(), preferences.Path(), hadUnsaved);
}

ScoreSave ScoreTable::SaveWithUnsaved(TPreferences& preferences)
{
    const bool hadUnsaved = HasUnsaved();
    if (hadUnsaved) {
        ScoreTable table;
        table.Load(preferences);
        table.Store(preferences);
    }
    return NoteSave(preferences.Save(), preferences.Path(), hadUnsaved);
}

void ScoreTable::addScore(int32 remainingBlocks, int32 clickCount)
{
    RankIn(remainingBlocks, clickCount, fClock());
}

ScoreSave ScoreTable::confirmEntry(const char* newName)
{
    if (newEntry < 0 || newEntry >= std::clamp(count, int32(0), kMaximumEntries))
        return ScoreSave();
    int32 entryRemaining = remaining[newEntry];
    int32 entryClicks = clicks[newEntry];
    int32 entryDate = date[newEntry];
    // The store holds the lock from this load to its save, so a result that
    // another copy of the game saved since this table was read is kept.
    const bool hadUnsaved = HasUnsaved();
    TPreferences preferences(kSettingsFileName);
    for (BString& entryName : name)
        entryName = "";
    Load(preferences);
    RankIn(entryRemaining, entryClicks, entryDate);
    if (newEntry == kNoNewEntry)
        return ScoreSave();
    name[newEntry].SetTo(newName != nullptr ? newName : "");
    Store(preferences);
    ScoreSave save = NoteSave(preferences.Save(), preferences.Path(), hadUnsaved);
    if (save.status != B_OK) {
        std::lock_guard<std::mutex> guard(sUnsavedMutex);
        sUnsaved.push_back({entryRemaining, entryClicks, entryDate, name[newEntry]});
    }
    return save;
}

void ScoreTable::RankIn(int32 remainingBlocks, int32 clickCount, int32 resultDate)
{
    int32 entries = std::clamp(count, int32(0), kMaximumEntries);
    newEntry = kNoNewEntry;
    // From the bottom up, every entry that ranks behind the new result moves
    // down one place before its slot is taken; the tenth falls off. The first
    // entry that does not rank behind ends the walk: on a table out of rank
    // order (a damaged or edited file) going on would copy over that entry.
    for (int32 index = entries - 1; index >= 0; index--) {
        bool behind
            = remainingBlocks < remaining[index] || (remainingBlocks == remaining[index] && clickCount < clicks[index]);
        if (!behind)
            break;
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
    date[newEntry] = resultDate;
    if (entries < kMaximumEntries)
        count = entries + 1;
}

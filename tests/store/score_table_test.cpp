#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "settings_folder.h"
#include "store/preferences.h"
#include "store/score_table.h"

namespace {

constexpr int32 kNow = 1234567;

ScoreTable FixedClockTable()
{
    return ScoreTable([] { return kNow; });
}

// "blocks/clicks:name" per entry, separated by spaces. The new entry shows
// its name as "*": its slot keeps whatever name was there until the window
// supplies the typed one.
void Fill(ScoreTable* table, const std::string& entries)
{
    std::istringstream in(entries);
    std::string entry;
    table->count = 0;
    while (in >> entry) {
        int32 index = table->count++;
        size_t slash = entry.find('/');
        size_t colon = entry.find(':');
        table->remaining[index] = std::stoi(entry.substr(0, slash));
        table->clicks[index] = std::stoi(entry.substr(slash + 1, colon - slash - 1));
        table->name[index] = entry.substr(colon + 1).c_str();
        table->date[index] = 100 + index;
    }
}

std::string Show(const ScoreTable& table)
{
    std::string text;
    for (int32 index = 0; index < table.count; index++) {
        if (index > 0)
            text += ' ';
        text += std::to_string(table.remaining[index]) + "/" + std::to_string(table.clicks[index]) + ":"
            + (index == table.newEntry ? "*" : table.name[index].String());
    }
    return text;
}

const char kFull[] = "1/10:A 2/10:B 3/10:C 4/10:D 5/10:E 6/10:F 7/10:G 8/10:H 9/10:I 10/10:J";

TEST(ScoreTableInsert, RanksByBlocksThenClicksEqualResultsOlderFirst)
{
    struct Case {
        const char* name;
        const char* before;
        int32 blocks;
        int32 clicks;
        int32 index;
        const char* after;
    };
    const Case cases[] = {
        {"empty table", "", 5, 10, 0, "5/10:*"},
        {"ahead of all three", "2/5:A 3/1:B 4/4:C", 1, 9, 0, "1/9:* 2/5:A 3/1:B 4/4:C"},
        {"behind all, not full", "1/1:A", 5, 5, 1, "1/1:A 5/5:*"},
        {"equal results: behind every equal one", "2/5:A 2/5:B 3/1:C", 2, 5, 2, "2/5:A 2/5:B 2/5:* 3/1:C"},
        {"as many blocks, fewer clicks: in front", "2/5:A 3/7:B", 3, 6, 1, "2/5:A 3/6:* 3/7:B"},
        {"as many blocks, more clicks: behind", "2/5:A 3/7:B 4/1:C", 3, 8, 2, "2/5:A 3/7:B 3/8:* 4/1:C"},
        // Walking on past an entry that stays copied over it: [5 A, 3 B] plus
        // 4 gave [4, 5 A, 0 ""].
        {"out of rank order: an entry lost to an empty row", "5/10:A 3/10:B", 4, 10, 2, "5/10:A 3/10:B 4/10:*"},
        {"out of rank order: ranks in behind the last entry not behind it",
         "1/1:A 6/1:B 2/1:C 7/1:D",
         3,
         1,
         3,
         "1/1:A 6/1:B 2/1:C 3/1:* 7/1:D"},
        {"cleared board beats any clicks", "1/1:A 2/2:B", 0, 999, 0, "0/999:* 1/1:A 2/2:B"},
        {"full, behind the last", kFull, 11, 1, -2, kFull},
        {"full, equal to the last", kFull, 10, 10, -2, kFull},
        {"full, ahead of the last only",
         kFull,
         10,
         9,
         9,
         "1/10:A 2/10:B 3/10:C 4/10:D 5/10:E 6/10:F 7/10:G 8/10:H 9/10:I 10/9:*"},
        {"full, ahead of all",
         kFull,
         0,
         50,
         0,
         "0/50:* 1/10:A 2/10:B 3/10:C 4/10:D 5/10:E 6/10:F 7/10:G 8/10:H 9/10:I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreTable table = FixedClockTable();
        Fill(&table, c.before);
        table.newEntry = ScoreTable::kNoNewEntry;
        int32 datesBefore[ScoreTable::kMaximumEntries];
        for (int32 index = 0; index < ScoreTable::kMaximumEntries; index++)
            datesBefore[index] = table.date[index];
        table.addScore(c.blocks, c.clicks);

        EXPECT_EQ(table.newEntry, c.index);
        EXPECT_EQ(Show(table), c.after);
        // Dates travel with their entries; the new one is dated now.
        for (int32 index = 0; index < table.count; index++) {
            int32 expected = index == c.index ? kNow : datesBefore[c.index >= 0 && index > c.index ? index - 1 : index];
            EXPECT_EQ(table.date[index], expected) << "entry " << index;
        }
    }
}

class ScoreTableFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fSettings.Root().empty()); }

    SettingsFolder fSettings;
};

TEST_F(ScoreTableFile, RoundTripKeepsTheWindowKeys)
{
    {
        TPreferences preferences(kSettingsFileName);
        preferences.SetFloat("wndleft", 222);
        preferences.SetInt32("lang", 0);
    }
    ScoreTable written = FixedClockTable();
    written.readScore();
    EXPECT_EQ(written.count, 0);
    written.addScore(4, 20);
    written.name[written.newEntry] = "Liselotte Wabe";
    written.addScore(0, 70);
    written.name[written.newEntry] = "";
    written.writeScore();

    ScoreTable loaded;
    loaded.readScore();
    EXPECT_EQ(Show(loaded), "0/70: 4/20:Liselotte Wabe");
    EXPECT_EQ(loaded.date[0], kNow);
    EXPECT_EQ(loaded.newEntry, ScoreTable::kNoNewEntry);

    TPreferences preferences(kSettingsFileName);
    EXPECT_EQ(preferences.GetFloat("wndleft", 100), 222);
    EXPECT_EQ(preferences.GetInt32("lang", 1), 0);
}

TEST_F(ScoreTableFile, EmptyingKeepsTheOldKeysAndLoadsEmpty)
{
    ScoreTable table = FixedClockTable();
    Fill(&table, "1/2:A 3/4:B 5/6:C");
    table.writeScore();
    table.count = 0;
    table.writeScore();

    BMessage stored;
    ASSERT_EQ(fSettings.Load(&stored), B_OK);
    int32 count = -1;
    EXPECT_EQ(stored.FindInt32("Anzahl", &count), B_OK);
    EXPECT_EQ(count, 0);
    for (const char* key : {"P0", "Z1", "I2"})
        EXPECT_TRUE(stored.HasInt32(key)) << key;
    EXPECT_TRUE(stored.HasString("N2"));

    ScoreTable loaded;
    loaded.readScore();
    EXPECT_EQ(loaded.count, 0);
    loaded.addScore(9, 9);
    EXPECT_EQ(loaded.newEntry, 0);
    EXPECT_EQ(loaded.count, 1);
}

TEST_F(ScoreTableFile, MissingEntryKeysTakeTheirDefaults)
{
    BMessage fixture('pref');
    fixture.AddInt32("Anzahl", 2);
    fixture.AddInt32("P0", 3);
    fixture.AddInt32("I0", 99);
    fixture.AddString("N0", "Ohne Z");
    fixture.AddFloat("P1", 8);  // another type counts as missing
    fSettings.Write(fixture);

    ScoreTable table;
    table.name[1] = "kept";
    table.readScore();
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.remaining[0], 3);
    EXPECT_EQ(table.clicks[0], 100);
    EXPECT_EQ(table.date[0], 99);
    EXPECT_EQ(table.name[0], "Ohne Z");
    EXPECT_EQ(table.remaining[1], 0);
    EXPECT_EQ(table.clicks[1], 100);
    EXPECT_EQ(table.date[1], 0);
    EXPECT_EQ(table.name[1], "kept");
}

// A set could not add beside a field of another type, so a confirmed score
// moved onto such a key was never saved.
TEST_F(ScoreTableFile, ScoreOnAKeyOfAnotherTypeIsSaved)
{
    BMessage fixture('pref');
    fixture.AddInt32("Anzahl", 1);
    fixture.AddInt32("P0", 3);
    fixture.AddString("N0", "Alt");
    fixture.AddFloat("P1", 8);
    fixture.AddInt32("N1", 5);
    fSettings.Write(fixture);

    ScoreTable table = FixedClockTable();
    table.readScore();
    table.addScore(1, 1);
    table.confirmEntry("Neu");
    ScoreTable stored;
    stored.readScore();
    EXPECT_EQ(Show(stored), "1/1:Neu 3/100:Alt");
}

// The count indexes the entry arrays; an unbounded one read past their end.
TEST_F(ScoreTableFile, StoredCountOutsideTheTableIsBounded)
{
    struct Case {
        int32 stored;
        int32 loaded;
    };
    const Case cases[] = {{-1, 0}, {INT32_MIN, 0}, {11, 10}, {INT32_MAX, 10}, {10, 10}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        BMessage fixture('pref');
        fixture.AddInt32("Anzahl", c.stored);
        for (int index = 0; index < 12; index++)
            fixture.AddInt32(("P" + std::to_string(index)).c_str(), index);
        fSettings.Write(fixture);

        ScoreTable table;
        table.readScore();
        EXPECT_EQ(table.count, c.loaded);
        table.addScore(0, 0);
        EXPECT_EQ(table.newEntry, 0);
        EXPECT_LE(table.count, ScoreTable::kMaximumEntries);
    }
}

TEST_F(ScoreTableFile, UnreadableFileGivesAnEmptyTable)
{
    fSettings.WriteBytes("garbage, not a record");
    ScoreTable table = FixedClockTable();
    table.readScore();
    EXPECT_EQ(table.count, 0);
    table.addScore(12, 34);
    EXPECT_EQ(table.newEntry, 0);
    EXPECT_EQ(Show(table), "12/34:*");
}

}  // namespace

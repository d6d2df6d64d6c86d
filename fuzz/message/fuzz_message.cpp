// Feeds arbitrary bytes to the record reader, directly and as the settings
// file behind TPreferences and the score table, then drives the write side
// with the same bytes: sets, replaces and adds on a store, and a result
// ranked into the hall of fame and confirmed. A save must leave exactly the
// store's record in the file, or the old file when there is no record.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <string>
#include <vector>

#include "app/Message.h"
#include "fuzz_driver.h"
#include "storage/File.h"
#include "store/preferences.h"
#include "store/score_table.h"

namespace {

// Set once before the first input; every input then rewrites the same file.
std::string gFile;

// Expects a message the reader has accepted: it must flatten, read back and flatten again to the
// same bytes. The two flattened forms are compared with each other, not with the input, which may
// carry bytes after its record.
void CheckRoundTrip(const BMessage& message)
{
    std::vector<char> first;
    if (message.Flatten(&first) != B_OK)
        abort();
    BMessage copy;
    if (copy.Unflatten(first.data(), first.size()) != B_OK)
        abort();
    std::vector<char> second;
    if (copy.Flatten(&second) != B_OK || first != second)
        abort();
}

// Mutated records almost never keep a matching checksum; a copy with the
// checksum made right lets the fuzzer reach the field parser as well.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // A record has at least 20 bytes of header and 4 of checksum; anything shorter goes back
    // unchanged.
    if (size < 24)
        return bytes;
    // The record's own length, little-endian at offset 8.
    uint32 length = uint32(data[8]) | uint32(data[9]) << 8 | uint32(data[10]) << 16 | uint32(data[11]) << 24;
    // Keeps length - 4 from wrapping below zero and the checksum from being written past the end
    // of the copy.
    if (length < 24 || length > size)
        return bytes;
    // The checksum covers all but the record's last four bytes. With a length of 40 in an input of
    // 50 bytes, it is worked out over bytes 0 to 35 and stored in 36 to 39; the rest stays as it
    // was.
    uint32 crc = fuzz::Crc32(bytes.data(), length - 4);
    for (int index = 0; index < 4; index++)
        bytes[length - 4 + index] = uint8_t(crc >> (8 * index));
    return bytes;
}

void CheckReader(const uint8_t* data, size_t size)
{
    BMessage message;
    // Put in before the read, so a refusal that leaves old fields standing is noticed below.
    message.AddInt32("stale", 1);
    if (message.Unflatten(reinterpret_cast<const char*>(data), size) == B_OK) {
        CheckRoundTrip(message);
        int32 value;
        const char* text;
        // The answers don't matter: the input may hold these names with any type or not at all,
        // and the lookups only have to cope.
        message.FindInt32("Anzahl", &value);
        message.FindString("N0", &text);
    } else if (!message.IsEmpty() || message.what != 0) {
        // A refused record must leave an empty message with what at 0, neither half filled nor
        // still holding the old field.
        abort();
    }
}

std::vector<char> FileBytes()
{
    // Reads the file without the storage classes under test; a file that can't be opened gives no
    // bytes.
    std::ifstream in(gFile, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's own keys, and one that the input names.
const char* PickKey(FuzzedDataProvider& input, const std::string& own)
{
    static const char* const kKeys[] = {"wndleft", "wndtop", "lang", "Anzahl", "P0", "Z0", "I0", "N0", "N9", "P10"};
    // The range includes its upper end, so one pick past the last key stands for the input's own
    // name. The pointer then points into own, which must outlive its use.
    size_t pick = input.ConsumeIntegralInRange<size_t>(0, std::size(kKeys));
    return pick < std::size(kKeys) ? kKeys[pick] : own.c_str();
}

void ChangeAndSave(FuzzedDataProvider& input)
{
    std::vector<char> expected;
    bool recordFits;
    {
        TPreferences preferences(kSettingsFileName);
        std::string own = input.ConsumeRandomLengthString(64);
        // At most 24 changes, fewer when the input runs out. Every step draws all its values
        // first, whichever change it then makes.
        for (int step = 0; step < 24 && input.remaining_bytes() > 0; step++) {
            const char* key = PickKey(input, own);
            // Reaches from below the first value to beyond the end of a field with one or two
            // values.
            int32 index = input.ConsumeIntegralInRange<int32>(-1, 2);
            int32 number = input.ConsumeIntegral<int32>();
            float real = input.ConsumeFloatingPoint<float>();
            std::string text = input.ConsumeRandomLengthString(128);
            switch (input.ConsumeIntegralInRange(0, 10)) {
                case 0:
                    preferences.SetInt32(key, number);
                    break;
                case 1:
                    preferences.SetFloat(key, real);
                    break;
                case 2:
                    preferences.SetString(key, text.c_str());
                    break;
                case 3:
                    preferences.ReplaceInt32(key, index, number);
                    break;
                case 4:
                    preferences.ReplaceFloat(key, index, real);
                    break;
                case 5:
                    preferences.ReplaceString(key, index, text.c_str());
                    break;
                case 6:
                    // An add may meet a name that already holds values, of this type or another.
                    preferences.AddInt32(key, number);
                    break;
                case 7:
                    preferences.AddString(key, text.c_str());
                    break;
                case 8:
                    preferences.AddBool(key, number & 1);
                    break;
                case 9:
                    preferences.AddPoint(key, BPoint(real, float(number)));
                    break;
                case 10:
                    preferences.RemoveName(key);
                    break;
            }
        }
        // Taken after the last change and while the store still lives, because leaving the scope
        // is what saves it. If there is no record, the bytes now in the file are what must still
        // be there afterwards.
        recordFits = preferences.Flatten(&expected) == B_OK;
        if (!recordFits)
            expected = FileBytes();
    }
    if (FileBytes() != expected)
        abort();
}

void RankAndConfirm(FuzzedDataProvider& input)
{
    // A fixed answer from the callback keeps the outcome dependent on the input alone.
    ScoreTable table([] { return int32(7); });
    table.readScore();
    table.addScore(input.ConsumeIntegral<int32>(), input.ConsumeIntegral<int32>());
    // Whatever the two numbers are and however full the table was, it holds at least one entry
    // after an add and never more than the maximum.
    if (table.count < 1 || table.count > ScoreTable::kMaximumEntries)
        abort();
    std::string name = input.ConsumeRandomLengthString(256);
    if (input.ConsumeBool()) {
        // Has to save as well as set the name, since nothing else writes the table before it is
        // read back.
        table.confirmEntry(name.c_str());
    } else {
        // newEntry is used as an index only when it isn't negative.
        if (table.newEntry >= 0)
            table.name[table.newEntry] = name.c_str();
        // An emptied table must read back empty too; entries left over from an earlier save would
        // show as a different count.
        if (input.ConsumeBool())
            table.count = 0;
        table.writeScore();
    }
    // What is in memory is what the file holds now.
    ScoreTable stored;
    // A second table that shares no memory with the first, so it can only know what was saved.
    stored.readScore();
    if (stored.count != table.count)
        abort();
    // The counts are equal by now, so one bound serves both tables. Names are compared with the
    // table's, not with the input's text.
    for (int32 index = 0; index < stored.count; index++) {
        if (stored.remaining[index] != table.remaining[index] || stored.clicks[index] != table.clicks[index]
            || stored.date[index] != table.date[index] || !(stored.name[index] == table.name[index]))
            abort();
    }
}

}  // namespace

// Runs once before any input, so the settings folder is in place when the first store opens.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFile = fuzz::MakeSettingsFolder("fuzz-message");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckReader(data, size);
    std::vector<uint8_t> sealed = Sealed(data, size);
    CheckReader(sealed.data(), sealed.size());

    {
        // Erases what the previous input left; the scope ends the file object before the store
        // opens the same path.
        BFile file(gFile.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        file.Write(sealed.data(), sealed.size());
    }
    {
        TPreferences preferences(kSettingsFileName);
        // volatile keeps the compiler from dropping reads whose values nobody uses.
        volatile float left = preferences.GetFloat("wndleft", 100);
        volatile float top = preferences.GetFloat("wndtop", 100);
        volatile int32 lang = preferences.GetInt32("lang", 1);
        (void)left;
        (void)top;
        (void)lang;
        // Holds whether the file was refused or held a good record with some other code.
        if (preferences.what != 'pref')
            abort();
    }
    ScoreTable table([] { return int32(1); });
    table.readScore();
    // The record may claim any number of entries, even a negative one; the table must stay within
    // its arrays.
    if (table.count < 0 || table.count > ScoreTable::kMaximumEntries)
        abort();
    table.addScore(3, 30);
    if (table.count < 1 || table.count > ScoreTable::kMaximumEntries)
        abort();

    // Starts over on the raw input, so the same bytes that served as a record now choose the
    // changes.
    FuzzedDataProvider input(data, size);
    // The order matters: the ranking that follows starts from the file these changes leave behind.
    ChangeAndSave(input);
    RankAndConfirm(input);
    return 0;
}

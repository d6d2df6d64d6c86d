// Feeds arbitrary bytes to the record reader, directly and as the settings
// file behind TPreferences and the score table.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Message.h"
#include "storage/File.h"
#include "store/preferences.h"
#include "store/score_table.h"

namespace {

std::string gFolder;
std::string gFile;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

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

uint32 Crc32(const uint8_t* data, size_t size)
{
    uint32 crc = 0xffffffffu;
    for (size_t index = 0; index < size; index++) {
        crc ^= data[index];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Mutated records almost never keep a matching checksum; a copy with the
// checksum made right lets the fuzzer reach the field parser as well.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size < 24)
        return bytes;
    uint32 length = uint32(data[8]) | uint32(data[9]) << 8 | uint32(data[10]) << 16 | uint32(data[11]) << 24;
    if (length < 24 || length > size)
        return bytes;
    uint32 crc = Crc32(bytes.data(), length - 4);
    for (int index = 0; index < 4; index++)
        bytes[length - 4 + index] = uint8_t(crc >> (8 * index));
    return bytes;
}

void CheckReader(const uint8_t* data, size_t size)
{
    BMessage message;
    message.AddInt32("stale", 1);
    if (message.Unflatten(reinterpret_cast<const char*>(data), size) == B_OK) {
        CheckRoundTrip(message);
        int32 value;
        const char* text;
        message.FindInt32("Anzahl", &value);
        message.FindString("N0", &text);
    } else if (!message.IsEmpty() || message.what != 0) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A memory file system keeps the flush of every save cheap.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/fuzz-message-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    gFolder = pattern;
    gFile = gFolder + "/" + kSettingsFileName;
    setenv("XDG_CONFIG_HOME", gFolder.c_str(), 1);
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckReader(data, size);
    std::vector<uint8_t> sealed = Sealed(data, size);
    CheckReader(sealed.data(), sealed.size());

    {
        BFile file(gFile.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        file.Write(sealed.data(), sealed.size());
    }
    {
        TPreferences preferences(kSettingsFileName);
        volatile float left = preferences.GetFloat("wndleft", 100);
        volatile float top = preferences.GetFloat("wndtop", 100);
        volatile int32 lang = preferences.GetInt32("lang", 1);
        (void)left;
        (void)top;
        (void)lang;
        if (preferences.what != 'pref')
            abort();
    }
    ScoreTable table([] { return int32(1); });
    table.readScore();
    if (table.count < 0 || table.count > ScoreTable::kMaximumEntries)
        abort();
    table.addScore(3, 30);
    if (table.count < 1 || table.count > ScoreTable::kMaximumEntries)
        abort();
    return 0;
}

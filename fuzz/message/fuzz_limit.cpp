// Records at the edge of the reader's 1 MiB limit: a settings file whose
// record is a few bytes under, at or over the limit is loaded, changed across
// the limit and saved. A record over the limit is refused whole and, larger
// than any record, replaced without a .bad copy; a store that grows beyond it
// saves the game's own keys alone, or, should even those not fit, nothing,
// leaving the old file as it was; one that stays within it leaves exactly its
// record.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Message.h"
#include "fuzz_driver.h"
#include "storage/File.h"
#include "store/preferences.h"

namespace {

constexpr int64_t kLimit = 1 << 20;
// A string field named "pad" with one value: type, name length, name,
// count, string length.
constexpr int64_t kPadField = 4 + 2 + 3 + 4 + 4;

std::string gFile;

std::vector<char> Bytes(const std::string& path)
{
    BFile file(path.c_str(), B_READ_ONLY);
    off_t size = 0;
    if (file.GetSize(&size) != B_OK)
        return {};
    std::vector<char> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        abort();
    return bytes;
}

void WriteFile(const std::vector<char>& bytes)
{
    BFile file(gFile.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (file.Write(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        abort();
}

void Put32(std::vector<char>* bytes, size_t at, uint32_t value)
{
    for (int index = 0; index < 4; index++)
        (*bytes)[at + index] = static_cast<char>(value >> (8 * index));
}

// A record of exactly total bytes, well formed but for its size: one "pad"
// string, with the length and checksum made right. The writer refuses to
// make one over the limit, so it is put together by hand.
std::vector<char> PaddedRecord(int64_t total, char fill)
{
    const char header[] = {'R', 'u', 'x', 'M', 1, 0, 0, 0};
    std::vector<char> bytes(static_cast<size_t>(total), fill);
    std::copy(header, header + 8, bytes.begin());
    Put32(&bytes, 8, static_cast<uint32_t>(total));
    Put32(&bytes, 12, 'pref');
    Put32(&bytes, 16, 1);
    Put32(&bytes, 20, 'CSTR');
    bytes[24] = 3;
    bytes[25] = 0;
    bytes[26] = 'p';
    bytes[27] = 'a';
    bytes[28] = 'd';
    Put32(&bytes, 29, 1);
    Put32(&bytes, 33, static_cast<uint32_t>(total - 24 - kPadField));
    Put32(&bytes, static_cast<size_t>(total - 4), fuzz::Crc32(bytes.data(), static_cast<size_t>(total - 4)));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFile = fuzz::MakeSettingsFolder("fuzz-limit");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    int64_t total = kLimit + input.ConsumeIntegralInRange<int64_t>(-64, 16);
    char fill = static_cast<char>(input.ConsumeIntegralInRange('a', 'z'));
    const std::vector<char> before = PaddedRecord(total, fill);
    WriteFile(before);
    std::filesystem::remove(gFile + ".bad");

    std::vector<char> expected;
    bool saved = true;
    {
        TPreferences preferences(kSettingsFileName);
        BString pad;
        if (total > kLimit) {
            if (!preferences.IsEmpty())
                abort();
        } else if (preferences.FindString("pad", &pad) != B_OK
                   || pad.Length() != static_cast<int32>(total - 24 - kPadField)) {
            abort();
        }
        // Grow or shrink across the limit.
        int64_t length = total - 24 - kPadField + input.ConsumeIntegralInRange<int64_t>(-48, 48);
        preferences.SetString("pad", std::string(static_cast<size_t>(length), fill).c_str());
        while (input.remaining_bytes() > 0) {
            std::string key = input.ConsumeRandomLengthString(16);
            if (input.ConsumeBool())
                preferences.SetInt32(key.c_str(), input.ConsumeIntegral<int32>());
            else
                preferences.SetString(key.c_str(), input.ConsumeRandomLengthString(64).c_str());
        }
        saved = preferences.Flatten(&expected) == B_OK;
        if (!saved)
            saved = GameSettingsOf(preferences).Flatten(&expected) == B_OK;
        if (!saved)
            expected = before;
        else if (static_cast<int64_t>(expected.size()) > kLimit)
            abort();
    }
    if (Bytes(gFile) != expected)
        abort();
    // A refused file larger than any record is not copied.
    if (total > kLimit && std::filesystem::exists(gFile + ".bad"))
        abort();
    return 0;
}

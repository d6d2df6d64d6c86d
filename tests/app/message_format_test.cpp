#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Message.h"
#include "storage/File.h"

namespace {

// Bit by bit, independent of the table-driven code under test.
uint32 ReferenceCrc32(const std::vector<char>& bytes, size_t size)
{
    uint32 crc = 0xffffffffu;
    for (size_t index = 0; index < size; index++) {
        crc ^= static_cast<uint8>(bytes[index]);
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

void PutU32(std::vector<char>* bytes, size_t offset, uint32 value)
{
    ASSERT_LE(offset + 4, bytes->size());
    for (int index = 0; index < 4; index++)
        (*bytes)[offset + index] = static_cast<char>(value >> (8 * index));
}

// Rewrites length and checksum so that only the fault planted by a test
// remains; otherwise the checksum alone would catch every fault.
void Seal(std::vector<char>* bytes)
{
    PutU32(bytes, 8, static_cast<uint32>(bytes->size()));
    PutU32(bytes, bytes->size() - 4, ReferenceCrc32(*bytes, bytes->size() - 4));
}

std::vector<char> Bytes(std::initializer_list<int> values)
{
    std::vector<char> bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

BMessage SettingsLike()
{
    BMessage message('pref');
    message.AddFloat("wndleft", 123.5f);
    message.AddFloat("wndtop", -4.25f);
    message.AddInt32("lang", 0);
    message.AddInt32("Anzahl", 10);
    for (int entry = 0; entry < 10; entry++) {
        std::string index = std::to_string(entry);
        message.AddInt32(("P" + index).c_str(), entry);
        message.AddInt32(("Z" + index).c_str(), 40 + entry);
        message.AddInt32(("I" + index).c_str(), 1700000000 + entry);
        message.AddString(("N" + index).c_str(), entry % 2 ? "Jördis Quell…" : "");
    }
    message.AddBool("flags", true);
    message.AddBool("flags", false);
    message.AddPoint("Posi", BPoint(9, 19));
    message.AddInt32("many", INT32_MIN);
    message.AddInt32("many", INT32_MAX);
    return message;
}

std::vector<char> Flattened(const BMessage& message)
{
    std::vector<char> bytes;
    EXPECT_EQ(message.Flatten(&bytes), B_OK);
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), message.FlattenedSize());
    return bytes;
}

void ExpectSameFields(const BMessage& a, const BMessage& b)
{
    // Comparing the flattened bytes compares code, names, types, values and order.
    EXPECT_EQ(Flattened(a), Flattened(b));
}

void ExpectRefused(const std::vector<char>& bytes, size_t size)
{
    BMessage message('old!');
    message.AddInt32("stale", 1);
    EXPECT_EQ(message.Unflatten(bytes.data(), size), B_BAD_DATA);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.what, 0u);
}

// The smallest useful record, byte for byte as docs/message-format.md shows it.
TEST(MessageFormat, GoldenRecordOfOneInt32)
{
    BMessage message('pref');
    message.AddInt32("lang", 1);
    std::vector<char> expected = Bytes({
        'R', 'u', 'x', 'M', 1, 0, 0, 0,  // magic, version 1, flags 0
        42,  0,   0,   0,                // total length
        'f', 'e', 'r', 'p',              // 'pref', little-endian
        1,   0,   0,   0,                // one field
        'G', 'N', 'O', 'L', 4, 0,        // B_INT32_TYPE, name length 4
        'l', 'a', 'n', 'g', 1, 0, 0, 0,  // name, one value
        1,   0,   0,   0,                // the value
        0,   0,   0,   0,                // checksum, filled below
    });
    PutU32(&expected, expected.size() - 4, ReferenceCrc32(expected, expected.size() - 4));
    EXPECT_EQ(Flattened(message), expected);
}

TEST(MessageFormat, RoundTripKeepsEveryTypeAndTheCode)
{
    BMessage original = SettingsLike();
    std::vector<char> bytes = Flattened(original);
    BMessage copy;
    ASSERT_EQ(copy.Unflatten(bytes.data(), bytes.size()), B_OK);
    EXPECT_EQ(copy.what, uint32('pref'));
    EXPECT_EQ(copy.CountNames(), original.CountNames());
    ExpectSameFields(original, copy);

    const char* name = nullptr;
    ASSERT_EQ(copy.FindString("N1", &name), B_OK);
    EXPECT_STREQ(name, "Jördis Quell…");
    bool flag = true;
    EXPECT_EQ(copy.FindBool("flags", 1, &flag), B_OK);
    EXPECT_FALSE(flag);
    float left = 0;
    EXPECT_EQ(copy.FindFloat("wndleft", &left), B_OK);
    EXPECT_EQ(left, 123.5f);

    BMessage empty('none');
    std::vector<char> emptyBytes = Flattened(empty);
    EXPECT_EQ(emptyBytes.size(), 24u);
    ASSERT_EQ(copy.Unflatten(emptyBytes.data(), emptyBytes.size()), B_OK);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.what, uint32('none'));
}

TEST(MessageFormat, BytesBehindTheRecordAreIgnored)
{
    BMessage original = SettingsLike();
    std::vector<char> bytes = Flattened(original);
    std::vector<char> older = Flattened(SettingsLike());
    bytes.insert(bytes.end(), older.begin(), older.begin() + 37);
    bytes.push_back('\xff');
    BMessage copy;
    ASSERT_EQ(copy.Unflatten(bytes.data(), bytes.size()), B_OK);
    ExpectSameFields(original, copy);
}

TEST(MessageFormat, EveryTruncationIsRefused)
{
    std::vector<char> bytes = Flattened(SettingsLike());
    for (size_t size = 0; size < bytes.size(); size++) {
        SCOPED_TRACE(size);
        ExpectRefused(bytes, size);
    }
    ExpectRefused(bytes, 0);
    BMessage message;
    EXPECT_EQ(message.Unflatten(nullptr, 100), B_BAD_DATA);
}

// CRC-32 finds every error within 32 bits, so every changed byte must fail.
TEST(MessageFormat, FlippedBytesAreRefused)
{
    const std::vector<char> valid = Flattened(SettingsLike());
    for (size_t position = 0; position < valid.size(); position++) {
        for (int mask : {0x01, 0x80, 0xff}) {
            std::vector<char> bytes = valid;
            bytes[position] = static_cast<char>(bytes[position] ^ mask);
            SCOPED_TRACE(testing::Message() << "byte " << position << " ^ " << mask);
            ExpectRefused(bytes, bytes.size());
        }
    }
    std::mt19937 random(2010);
    for (int round = 0; round < 2000; round++) {
        std::vector<char> bytes = valid;
        int flips = 1 + static_cast<int>(random() % 4);
        for (int flip = 0; flip < flips; flip++)
            bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
        if (bytes == valid)
            continue;
        BMessage message;
        // Several flips may by chance form another valid record; what matters
        // is that nothing crashes and a refusal leaves the message empty.
        if (message.Unflatten(bytes.data(), bytes.size()) != B_OK) {
            EXPECT_TRUE(message.IsEmpty());
        }
    }
}

// Faults behind a correct checksum, as a careless or hostile writer makes
// them; each must be caught by the structure checks, before any allocation.
TEST(MessageFormat, StructuralFaultsAreRefused)
{
    const std::vector<char> header = Bytes({'R', 'u', 'x', 'M', 1, 0, 0, 0, 0, 0, 0, 0, 'f', 'e', 'r', 'p'});
    auto record = [&](std::initializer_list<int> fields, uint32 fieldCount) {
        std::vector<char> bytes = header;
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>(fieldCount >> shift));
        std::vector<char> body = Bytes(fields);
        bytes.insert(bytes.end(), body.begin(), body.end());
        bytes.insert(bytes.end(), 4, 0);
        Seal(&bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    const Case cases[] = {
        {"field count beyond the bytes", record({}, 0xffffffffu)},
        {"one field too few bytes", record({'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0}, 1)},
        {"value count beyond the bytes",
         record({'G', 'N', 'O', 'L', 1, 0, 'a', 0xff, 0xff, 0xff, 0x3f, 1, 0, 0, 0}, 1)},
        {"no values", record({'G', 'N', 'O', 'L', 1, 0, 'a', 0, 0, 0, 0, 0, 0}, 1)},
        {"empty name", record({'G', 'N', 'O', 'L', 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1)},
        {"name length beyond the bytes", record({'G', 'N', 'O', 'L', 0xff, 0xff, 'a', 1, 0, 0, 0, 1, 0, 0, 0}, 1)},
        {"NUL inside a name", record({'G', 'N', 'O', 'L', 2, 0, 'a', 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1)},
        {"unknown type", record({'X', 'X', 'X', 'X', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0}, 1)},
        {"bool other than 0 or 1", record({'L', 'O', 'O', 'B', 1, 0, 'b', 1, 0, 0, 0, 2}, 1)},
        {"string length beyond the bytes",
         record({'R', 'T', 'S', 'C', 1, 0, 's', 1, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff, 'x'}, 1)},
        {"NUL inside a string", record({'R', 'T', 'S', 'C', 1, 0, 's', 1, 0, 0, 0, 2, 0, 0, 0, 'x', 0}, 1)},
        {"same name twice",
         record({'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0,
                 'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 2, 0, 0, 0},
                2)},
        {"same name, other type",
         record({'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0,
                 'T', 'O', 'L', 'F', 1, 0, 'a', 1, 0, 0, 0, 0, 0, 0, 0},
                2)},
        {"bytes left inside the record", record({'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 9}, 1)},
        {"fewer fields than counted", record({'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0}, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes, c.bytes.size());
    }

    // The header: version, flags and length are checked before anything else.
    std::vector<char> valid = record({'G', 'N', 'O', 'L', 1, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0}, 1);
    BMessage check;
    ASSERT_EQ(check.Unflatten(valid.data(), valid.size()), B_OK);
    std::vector<char> version = valid;
    version[4] = 2;
    Seal(&version);
    ExpectRefused(version, version.size());
    std::vector<char> flags = valid;
    flags[7] = 1;
    Seal(&flags);
    ExpectRefused(flags, flags.size());
    std::vector<char> tooShort = valid;
    PutU32(&tooShort, 8, 23);
    ExpectRefused(tooShort, tooShort.size());
}

TEST(MessageFormat, RecordsOverOneMebibyteAreRefused)
{
    BMessage big;
    std::string text(200000, 'x');
    for (int index = 0; index < 6; index++)
        big.AddString("s", text.c_str());
    EXPECT_EQ(big.FlattenedSize(), B_BAD_VALUE);
    std::vector<char> bytes;
    EXPECT_EQ(big.Flatten(&bytes), B_BAD_VALUE);

    // A record whose length field claims more than 1 MiB is refused even when
    // all its bytes are there.
    std::vector<char> huge(1024 * 1024 + 8, 0);
    const char header[] = {'R', 'u', 'x', 'M', 1, 0, 0, 0};
    memcpy(huge.data(), header, sizeof header);
    PutU32(&huge, 16, 1);
    huge[20] = 'R';
    huge[21] = 'T';
    huge[22] = 'S';
    huge[23] = 'C';
    huge[24] = 1;
    huge[26] = 's';
    huge[27] = 1;
    PutU32(&huge, 31, static_cast<uint32>(huge.size() - 39));
    Seal(&huge);
    ExpectRefused(huge, huge.size());
}

TEST(MessageFormat, FlattenIntoTooSmallBufferFails)
{
    BMessage message = SettingsLike();
    std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()) - 1);
    EXPECT_EQ(message.Flatten(buffer.data(), static_cast<ssize_t>(buffer.size())), B_BAD_VALUE);
    EXPECT_EQ(message.Flatten(static_cast<std::vector<char>*>(nullptr)), B_BAD_VALUE);
}

class MessageFileFormat : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/message-format-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fPath = fFolder + "/record";
    }
    void TearDown() override
    {
        unlink(fPath.c_str());
        rmdir(fFolder.c_str());
    }

    std::string fFolder;
    std::string fPath;
};

TEST_F(MessageFileFormat, FileRoundTripIgnoresAnOlderLongerTail)
{
    BMessage longer = SettingsLike();
    {
        BFile file(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        ASSERT_EQ(longer.Flatten(&file), B_OK);
    }
    BMessage shorter('pref');
    shorter.AddInt32("lang", 0);
    {
        // No truncation: the older record's tail stays behind the new one.
        BFile file(fPath.c_str(), B_WRITE_ONLY);
        ASSERT_EQ(shorter.Flatten(&file), B_OK);
        off_t size = 0;
        file.GetSize(&size);
        EXPECT_GT(size, shorter.FlattenedSize());
    }
    BFile file(fPath.c_str(), B_READ_ONLY);
    BMessage loaded;
    ASSERT_EQ(loaded.Unflatten(&file), B_OK);
    ExpectSameFields(shorter, loaded);
}

TEST_F(MessageFileFormat, TruncatedFileIsRefused)
{
    std::vector<char> bytes = Flattened(SettingsLike());
    for (size_t size : {size_t(0), size_t(5), size_t(20), bytes.size() - 1}) {
        SCOPED_TRACE(size);
        {
            BFile file(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
            ASSERT_EQ(file.Write(bytes.data(), size), static_cast<ssize_t>(size));
        }
        BFile file(fPath.c_str(), B_READ_ONLY);
        BMessage loaded;
        loaded.AddInt32("stale", 1);
        EXPECT_EQ(loaded.Unflatten(&file), B_BAD_DATA);
        EXPECT_TRUE(loaded.IsEmpty());
    }
    BMessage loaded;
    EXPECT_EQ(loaded.Unflatten(static_cast<BFile*>(nullptr)), B_BAD_DATA);
    BFile unopened;
    EXPECT_EQ(loaded.Unflatten(&unopened), B_BAD_DATA);
}

}  // namespace

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/FontFileReader.h"

namespace {

// A file of 3000 bytes, each telling its offset apart from its neighbours'.
constexpr size_t kFileSize = 3000;
constexpr size_t kStretch = FontFileReader::kStretch;

unsigned char ByteAt(size_t offset)
{
    return static_cast<unsigned char>(offset * 7 + offset / 256);
}

class FontFileReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        char path[] = "/tmp/font-file-reader-XXXXXX";
        fDescriptor = mkstemp(path);
        ASSERT_GE(fDescriptor, 0);
        unlink(path);
        std::vector<unsigned char> bytes(kFileSize);
        for (size_t i = 0; i < kFileSize; i++)
            bytes[i] = ByteAt(i);
        ASSERT_EQ(write(fDescriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void TearDown() override
    {
        if (fDescriptor >= 0)
            close(fDescriptor);
    }
    int fDescriptor = -1;
};

struct Piece {
    size_t offset, count;
};

// Each case reads its pieces in order through one reader; every piece must come
// back as the file holds it, cut short only at the file's end.
TEST_F(FontFileReaderTest, EveryPieceReadsAsTheFileHoldsIt)
{
    const struct {
        const char* name;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a glyph's four pieces", {{100, 112}, {2000, 2}, {2002, 2}, {110, 102}}},
        {"inside a stretch, then running past its end", {{0, 10}, {kStretch - 4, 8}, {kStretch - 4, 4}}},
        {"a third stretch pushes out the oldest", {{0, 4}, {1500, 4}, {2500, 4}, {2, 4}, {1502, 4}}},
        {"larger than a stretch", {{10, kStretch + 1}, {20, 4}, {5, kStretch * 2}}},
        {"up to the file's end", {{kFileSize - 10, 10}, {kFileSize - 10, 20}, {kFileSize - 3, 8}}},
        {"at and past the file's end", {{kFileSize, 4}, {kFileSize + 100, 4}, {kFileSize - 1, 1}}},
        {"a short stretch at the end, then one further back", {{kFileSize - 500, 4}, {kFileSize - 600, 200}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FontFileReader reader(fDescriptor);
        for (const Piece& piece : testCase.pieces) {
            SCOPED_TRACE("offset " + std::to_string(piece.offset) + ", " + std::to_string(piece.count) + " bytes");
            std::vector<unsigned char> buffer(piece.count, 0xee);
            size_t expected = piece.offset >= kFileSize ? 0 : std::min(piece.count, kFileSize - piece.offset);
            ASSERT_EQ(reader.Read(piece.offset, buffer.data(), piece.count), expected);
            for (size_t i = 0; i < expected; i++)
                ASSERT_EQ(buffer[i], ByteAt(piece.offset + i)) << "byte " << i;
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "StartupMessage.h"

TEST(StartupMessage, RemoveQuotesTheIdentifier)
{
    struct Case {
        const char* id;
        const char* message;
    };
    const Case kCases[] = {
        {"launcher-42_TIME1234", R"(remove: ID="launcher-42_TIME1234")"},
        {"with space", R"(remove: ID="with space")"},
        {R"(a"b\c)", R"(remove: ID="a\"b\\c")"},
        {"", R"(remove: ID="")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(StartupRemoveMessage(c.id), c.message);
    }
}

TEST(StartupMessage, ChunksOfTwentyBytesEndWithTheTerminator)
{
    // Lengths around the chunk size: the NUL may need a chunk of its own.
    for (size_t length : {0u, 1u, 19u, 20u, 21u, 39u, 40u, 57u}) {
        SCOPED_TRACE(length);
        std::string message;
        for (size_t i = 0; i < length; i++)
            message += char('a' + i % 26);
        auto chunks = StartupMessageChunks(message);
        ASSERT_EQ(chunks.size(), length / 20 + 1);
        std::string joined;
        for (const auto& chunk : chunks)
            joined.append(chunk.data(), chunk.size());
        EXPECT_EQ(joined.substr(0, length), message);
        EXPECT_EQ(joined.find_first_not_of('\0', length), std::string::npos) << "all NULs after the text";
    }
}

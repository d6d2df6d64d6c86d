#include "BufferDamage.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

bool operator==(const PixelArea& a, const PixelArea& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ClipAreas, CutsToTheBufferAndDropsWhatIsLeftEmpty)
{
    struct Case {
        PixelArea in;
        std::vector<PixelArea> out;
    };
    const Case cases[] = {
        {{1, 1, 3, 2}, {{1, 1, 3, 2}}},
        {{-2, -1, 4, 3}, {{0, 0, 2, 2}}},
        {{5, 3, 9, 9}, {{5, 3, 2, 2}}},
        {{7, 0, 1, 1}, {}},
        {{0, 0, 0, 5}, {}},
        {{2, 2, -3, 1}, {}},
        {{INT_MAX - 1, 0, INT_MAX, 1}, {}},
        {{1, 1, INT_MAX, INT_MAX}, {{1, 1, 6, 4}}},
    };
    for (const Case& test : cases) {
        std::vector<PixelArea> clipped = ClipAreas({test.in}, 7, 5);
        ASSERT_EQ(clipped.size(), test.out.size()) << test.in.x << "," << test.in.y;
        for (size_t index = 0; index < clipped.size(); index++)
            EXPECT_TRUE(clipped[index] == test.out[index]) << test.in.x << "," << test.in.y;
    }
}

// Three buffers of a 7 x 5 window take its frames in the order a compositor
// hands them back; each frame paints its areas anew. Whichever buffer a frame
// goes into shows the window's pixels exactly, though it missed frames.
TEST(MissedAreas, ABufferGetsEveryFrameItMissed)
{
    constexpr int32_t kWidth = 7, kHeight = 5;
    struct Frame {
        int buffer;
        std::vector<PixelArea> changed;
    };
    std::vector<Frame> frames = {
        {0, {{0, 0, 7, 5}}},
        {1, {{1, 1, 2, 2}}},  // buffer 1 is new: filled whole
        {0, {{4, 0, 3, 1}}},  // misses 1's frame
        {2, {{6, 4, 1, 1}, {0, 4, 1, 1}}},
        {1, {{-3, -3, 5, 5}}},  // misses two frames, one with two areas
        {1, {{2, 2, 40, 1}}},   // the same buffer twice in a row
        {0, {}},                // nothing changed: still what it missed
        {2, {{3, 3, 1, 1}}},
    };
    // A buffer that missed more than it keeps track of is filled whole.
    for (int index = 0; index < int(MissedAreas::kMaxAreas) + 1; index++)
        frames.push_back({index % 2, {{index % kWidth, index % kHeight, 1, 1}}});
    frames.push_back({2, {{0, 0, 1, 1}}});

    std::vector<uint32_t> window(kWidth * kHeight, 0);
    std::vector<std::vector<uint32_t>> buffers(3, std::vector<uint32_t>(kWidth * kHeight, 0xdeadbeef));
    std::vector<MissedAreas> missed(3);
    uint32_t paint = 1;
    for (size_t step = 0; step < frames.size(); step++) {
        const Frame& frame = frames[step];
        for (const PixelArea& area : ClipAreas(frame.changed, kWidth, kHeight))
            for (int32_t y = area.y; y < area.y + area.height; y++)
                for (int32_t x = area.x; x < area.x + area.width; x++)
                    window[size_t(y) * kWidth + size_t(x)] = paint++;
        missed[frame.buffer].Fill(buffers[frame.buffer].data(), window.data(), kWidth, kHeight, frame.changed);
        for (int other = 0; other < 3; other++)
            if (other != frame.buffer)
                missed[other].Miss(ClipAreas(frame.changed, kWidth, kHeight));
        EXPECT_EQ(buffers[frame.buffer], window) << "after frame " << step;
    }
}

TEST(MissedAreas, MissesAllWhenNewWhenRemadeAndWhenTooMuchWasMissed)
{
    MissedAreas missed;
    EXPECT_TRUE(missed.MissesAll());
    std::vector<uint32_t> pixels(4, 7), buffer(4, 0);
    missed.Fill(buffer.data(), pixels.data(), 2, 2, {});
    EXPECT_FALSE(missed.MissesAll());
    EXPECT_EQ(buffer, pixels);
    for (size_t index = 0; index < MissedAreas::kMaxAreas; index++)
        missed.Miss({{0, 0, 1, 1}});
    EXPECT_FALSE(missed.MissesAll());
    missed.Miss({{1, 1, 1, 1}});
    EXPECT_TRUE(missed.MissesAll());
    missed.Fill(buffer.data(), pixels.data(), 2, 2, {});
    missed.MissAll();
    EXPECT_TRUE(missed.MissesAll());
}

}  // namespace

#include <gtest/gtest.h>

#include "MotifHints.h"

namespace {

constexpr unsigned long kFunctionAll = 1ul << 0;  // "all but the ones named"
constexpr unsigned long kFunctionClose = 1ul << 5;
constexpr unsigned long kDecorationAll = 1ul << 0;
constexpr unsigned long kDecorationTitle = 1ul << 3;

}  // namespace

TEST(MotifHints, OfferNoCloseAndTheModalLookIsABorderWithoutTitle)
{
    struct Case {
        const char* name;
        FrameRequest request;
        unsigned long flags, functions, decorations;
    };
    const Case kCases[] = {
        // The game window: fixed size, minimisable, the manager's frame.
        {"fixed document window", {false, false, true, FrameDecoration::kManagers}, 0x1, 0x4 | 0x8, 0},
        {"resizable and zoomable", {true, true, true, FrameDecoration::kManagers}, 0x1, 0x2 | 0x4 | 0x8 | 0x10, 0},
        {"zoom needs resizing", {false, true, true, FrameDecoration::kManagers}, 0x1, 0x4 | 0x8, 0},
        // The hall of fame, the about window, the rules.
        {"modal", {false, false, false, FrameDecoration::kBorderOnly}, 0x3, 0x4, 0x2},
        {"resizable modal", {true, false, false, FrameDecoration::kBorderOnly}, 0x3, 0x2 | 0x4, 0x2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::array<unsigned long, 5> hints = MotifHintsFor(c.request);
        EXPECT_EQ(hints[0], c.flags);
        EXPECT_EQ(hints[1], c.functions);
        EXPECT_EQ(hints[2], c.decorations);
        EXPECT_EQ(hints[3], 0ul);
        EXPECT_EQ(hints[4], 0ul);
        // Bit 0 would invert the field and offer everything not named.
        EXPECT_EQ(hints[1] & (kFunctionAll | kFunctionClose), 0ul);
        EXPECT_EQ(hints[2] & (kDecorationAll | kDecorationTitle), 0ul);
    }
}

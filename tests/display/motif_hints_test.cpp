#include <gtest/gtest.h>

#include "MotifHints.h"

namespace {

constexpr unsigned long kFunctionAll = 1ul << 0;  // "all but the ones named"
constexpr unsigned long kResize = 1ul << 1;
constexpr unsigned long kMove = 1ul << 2;
constexpr unsigned long kMinimize = 1ul << 3;
constexpr unsigned long kMaximize = 1ul << 4;
constexpr unsigned long kClose = 1ul << 5;
constexpr unsigned long kDecorationAll = 1ul << 0;
constexpr unsigned long kDecorationTitle = 1ul << 3;

constexpr FrameDecoration kManagers = FrameDecoration::kManagers;
constexpr FrameDecoration kBorder = FrameDecoration::kBorderOnly;

}  // namespace

TEST(MotifHints, FunctionsNamedOneByOneMaximiseOnlyWhenResizableAndZoomable)
{
    struct Case {
        const char* name;
        FrameRequest request;  // resizable, zoomable, minimizable, closable, decoration
        unsigned long flags, functions, decorations;
    };
    const Case kCases[] = {
        // The game window: fixed size, so no maximise button that does nothing.
        {"fixed document window", {false, false, true, true, kManagers}, 0x1, kMove | kMinimize | kClose, 0},
        {"resizable and zoomable",
         {true, true, true, true, kManagers},
         0x1,
         kResize | kMove | kMinimize | kMaximize | kClose,
         0},
        {"zoom needs resizing", {false, true, true, true, kManagers}, 0x1, kMove | kMinimize | kClose, 0},
        {"resizable, not zoomable", {true, false, true, true, kManagers}, 0x1, kResize | kMove | kMinimize | kClose, 0},
        {"no close box", {false, false, true, false, kManagers}, 0x1, kMove | kMinimize, 0},
        // The hall of fame, the about window, the rules: move only, a border
        // without a title bar.
        {"modal", {false, false, false, false, kBorder}, 0x3, kMove, 0x2},
        {"resizable modal", {true, false, false, false, kBorder}, 0x3, kResize | kMove, 0x2},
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
        EXPECT_EQ(hints[1] & kFunctionAll, 0ul);
        EXPECT_EQ(hints[2] & (kDecorationAll | kDecorationTitle), 0ul);
    }
}

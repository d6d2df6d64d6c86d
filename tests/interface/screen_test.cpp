// The monitors as a window sees them: which one holds a frame, walking them,
// and moving a frame onto one by the least distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/headless/HeadlessDisplay.h"
#include "interface/Screen.h"

namespace {

std::string Text(BRect r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", "
        + std::to_string(r.bottom) + ")";
}

// The main monitor, a smaller one to its right, and one left of it that starts
// lower down: no screen lies below the second or above the third.
const std::vector<BRect> kMonitors = {
    BRect(0, 0, 1279, 1023),
    BRect(1280, 0, 2303, 767),
    BRect(-800, 200, -1, 799),
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fDisplay = HeadlessDisplay::InstallNew();
        fDisplay->SetScreens(kMonitors);
    }
    void TearDown() override { Display::Install(nullptr); }

    HeadlessDisplay* fDisplay = nullptr;
};

TEST_F(ScreenTest, TheMonitorThatHoldsAFrame)
{
    struct Case {
        const char* name;
        BRect frame;
        int monitor;
    } kCases[] = {
        {"inside the main one", BRect(100, 80, 319, 559), 0},
        {"inside the second", BRect(1501, 220, 1720, 699), 1},
        {"inside the third, at negative coordinates", BRect(-700, 300, -481, 779), 2},
        {"across two, more on the second", BRect(1200, 100, 1419, 579), 1},
        {"across two, more on the main one", BRect(1120, 100, 1339, 579), 0},
        {"across two, as much on each", BRect(1170, 100, 1389, 579), 0},
        {"below the second, on no monitor, nearer the second", BRect(1600, 800, 1819, 1279), 1},
        {"far to the left, on no monitor", BRect(-5000, 400, -4781, 879), 2},
        {"above everything, nearest the main one", BRect(600, -900, 819, -421), 0},
        {"invalid", BRect(10, 10, 0, 0), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BScreen(c.frame).Frame(), kMonitors[size_t(c.monitor)]) << Text(BScreen(c.frame).Frame());
    }
}

TEST_F(ScreenTest, TheMainMonitorFirstAndSetToNextWalksTheRest)
{
    BScreen screen;
    EXPECT_EQ(screen.CountScreens(), 3);
    std::vector<BRect> seen = {screen.Frame()};
    while (screen.SetToNext() == B_OK)
        seen.push_back(screen.Frame());
    EXPECT_EQ(seen, kMonitors);
    EXPECT_EQ(screen.Frame(), kMonitors.back()) << "past the last, it stays on the last";
    EXPECT_EQ(BScreen(static_cast<BWindow*>(nullptr)).Frame(), kMonitors.front());
    EXPECT_EQ(fDisplay->ScreenFrame(), kMonitors.front());

    // A monitor that goes: screens built afterwards no longer see it.
    fDisplay->SetScreens({BRect(0, 0, 1279, 1023)});
    EXPECT_EQ(BScreen(BRect(1501, 220, 1720, 699)).Frame(), BRect(0, 0, 1279, 1023));
    // No valid frame at all leaves the monitors as they were.
    fDisplay->SetScreens({BRect(5, 5, 0, 0)});
    EXPECT_EQ(BScreen().CountScreens(), 1);
    fDisplay->SetScreenSize(800, 600);
    EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 799, 599));
}

TEST(ScreenWithoutDisplay, OneScreenOf1024By768)
{
    BScreen screen;
    EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
    EXPECT_EQ(screen.CountScreens(), 1);
    EXPECT_EQ(screen.SetToNext(), B_ERROR);
}

// On the second monitor, (1280, 0)-(2303, 767), a frame of 371 x 211.
TEST_F(ScreenTest, MovingOntoAMonitorByTheLeastDistance)
{
    struct Case {
        const char* name;
        BRect frame;
        BPoint leftTop;
    } kCases[] = {
        {"already on it", BRect(1500, 200, 1870, 410), BPoint(1500, 200)},
        {"touching every edge it can", BRect(1280, 0, 1650, 210), BPoint(1280, 0)},
        {"across the left edge", BRect(1240, 200, 1610, 410), BPoint(1280, 200)},
        {"across the right edge", BRect(2000, 200, 2370, 410), BPoint(1933, 200)},
        {"across the top", BRect(1500, -30, 1870, 180), BPoint(1500, 0)},
        {"across the bottom", BRect(1500, 700, 1870, 910), BPoint(1500, 557)},
        {"across the bottom right corner", BRect(2100, 600, 2470, 810), BPoint(1933, 557)},
        {"far off to the top left", BRect(-4000, -4000, -3630, -3790), BPoint(1280, 0)},
        {"wider and taller than the monitor", BRect(1000, -50, 2399, 899), BPoint(1280, 0)},
    };
    const BScreen second(BRect(1500, 200, 1501, 201));
    ASSERT_EQ(second.Frame(), kMonitors[1]);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BRect moved = second.MoveOnto(c.frame);
        EXPECT_EQ(moved.LeftTop(), c.leftTop) << Text(moved);
        EXPECT_EQ(moved.Width(), c.frame.Width());
        EXPECT_EQ(moved.Height(), c.frame.Height());
    }
}

}  // namespace

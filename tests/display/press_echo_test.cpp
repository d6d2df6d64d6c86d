#include <gtest/gtest.h>

#include <vector>

#include "PressEcho.h"

namespace {

struct Event {
    bool down;
    PressEcho::Button button;
    bool dropped;
};

struct Case {
    const char* name;
    std::vector<Event> events;
};

constexpr PressEcho::Button At(uint32_t ms, int32_t x = 11, int32_t y = 75, uint8_t button = 1, uint32_t window = 3)
{
    return PressEcho::Button{window, button, x, y, ms};
}

}  // namespace

TEST(PressEcho, DropsTheEchoedPairAndNothingElse)
{
    const Case kCases[] = {
        // As SDL 3.4 delivered a click under openbox: the pair again, a millisecond on.
        {"echo under a window manager",
         {{true, At(1067), false}, {false, At(1067), false}, {true, At(1068), true}, {false, At(1068), true}}},
        {"SDL 2's single pair", {{true, At(1067), false}, {false, At(1067), false}}},
        {"a fast double click of a hand",
         {{true, At(1000), false}, {false, At(1060), false}, {true, At(1150), false}, {false, At(1210), false}}},
        {"the next press elsewhere",
         {{true, At(1067), false},
          {false, At(1067), false},
          {true, At(1068, 12), false},
          {false, At(1068, 12), false}}},
        {"another button", {{true, At(5), false}, {false, At(5), false}, {true, At(5, 11, 75, 3), false}}},
        {"another window", {{true, At(5), false}, {false, At(5), false}, {true, At(5, 11, 75, 1, 4), false}}},
        // Only one echo per pair: a third pair as fast is taken.
        {"echo once",
         {{true, At(7), false},
          {false, At(7), false},
          {true, At(7), true},
          {false, At(7), true},
          {true, At(8), false},
          {false, At(8), false}}},
        {"three milliseconds on", {{true, At(5), false}, {false, At(5), false}, {true, At(8), false}}},
        // SDL's millisecond clock wraps after 49 days; the difference still holds.
        {"clock wrap", {{true, At(0xFFFFFFFF), false}, {false, At(0xFFFFFFFF), false}, {true, At(1), true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PressEcho echo;
        int index = 0;
        for (const Event& event : c.events) {
            SCOPED_TRACE(index++);
            EXPECT_EQ(echo.IsEcho(event.down, event.button), event.dropped);
        }
    }
}

// Where no window manager runs, the caller takes a press that looked like an
// echo; its release must reach the window too, or the button stays down.
TEST(PressEcho, APressTakenAfterAllKeepsItsRelease)
{
    PressEcho echo;
    EXPECT_FALSE(echo.IsEcho(true, At(5)));
    EXPECT_FALSE(echo.IsEcho(false, At(5)));
    EXPECT_TRUE(echo.IsEcho(true, At(5)));
    echo.Taken();
    EXPECT_FALSE(echo.IsEcho(false, At(5)));
}

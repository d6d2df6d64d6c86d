#include <gtest/gtest.h>

#include "ResourceScale.h"

TEST(ResourceScale, XftDpiGivesTheNearestWholeScale)
{
    struct Case {
        const char* name;
        const char* resources;
        int scale;
    };
    const Case kCases[] = {
        {"no database", "", 1},
        {"no Xft.dpi", "Xcursor.size:\t24\nXft.antialias:\t1\n", 1},
        {"plain screen", "Xft.dpi:\t96\n", 1},
        {"just below the half", "Xft.dpi:\t143\n", 1},
        {"the half rounds up", "Xft.dpi:\t144\n", 2},
        {"double", "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {"fractional, last line without newline", "Xft.dpi: 287.9", 3},
        {"spaces around name and value", "  Xft.dpi  :  192  \r\n", 2},
        {"the last entry wins", "Xft.dpi:\t192\nXft.dpi:\t96\n", 1},
        {"cut at four", "Xft.dpi:\t2000\n", 4},
        {"tiny is one", "Xft.dpi:\t1\n", 1},
        {"zero", "Xft.dpi:\t0\n", 1},
        {"negative", "Xft.dpi:\t-192\n", 1},
        {"words", "Xft.dpi:\tlarge\n", 1},
        {"trailing garbage", "Xft.dpi:\t192dpi\n", 1},
        {"empty value", "Xft.dpi:\n", 1},
        {"not a number", "Xft.dpi:\tnan\n", 1},
        {"infinite", "Xft.dpi:\tinf\n", 1},
        {"another program's dpi", "Foo.Xft.dpi:\t192\nXft.dpiX:\t192\n", 1},
        {"loose binding", "Xft*dpi:\t192\n", 2},
        {"any program's dpi", "*dpi:\t192\n", 2},
        {"the tighter binding wins, whatever the order", "Xft.dpi:\t96\n*dpi:\t192\n", 1},
        {"the tighter binding wins, loose one last", "*dpi:\t288\nXft*dpi:\t192\n", 2},
        {"another resource of the same program", "Xft.dpi.extra:\t192\n", 1},
        {"a comment", "! Xft.dpi:\t192\n", 1},
        {"a continued line", "Xft.dpi:\t1\\\n92\n", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScaleFromResources(c.resources), c.scale);
    }
}

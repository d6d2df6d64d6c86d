#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "interface/Font.h"
#include "render/FontEngine.h"
#include "render/Painter.h"

namespace {

constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kBlack{0, 0, 0, 255};

struct Ink {
    int32 left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int32 pixels = 0;
    bool Empty() const { return pixels == 0; }
};

Ink InkOf(const Surface& surface, rgb_color background)
{
    Ink ink;
    for (int32 y = 0; y < surface.Height(); y++) {
        for (int32 x = 0; x < surface.Width(); x++) {
            if (surface.PixelAt(x, y) == background)
                continue;
            ink.pixels++;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

BFont MakeFont(float size, bool bold)
{
    BFont font(bold ? be_bold_font : be_plain_font);
    font.SetSize(size);
    return font;
}

// Draws text black on white at baseline (x, y) and returns the surface.
Surface Render(const char* text, const BFont& font, int32 length = -1, drawing_mode mode = B_OP_OVER,
               BPoint baseline = BPoint(10, 40))
{
    Surface surface(400, 60);
    surface.Fill(kWhite);
    Painter painter(surface);
    painter.SetHighColor(kBlack);
    painter.SetDrawingMode(mode);
    painter.DrawString(text, length, baseline, font);
    return surface;
}

}  // namespace

TEST(Text, DefaultFontsAreTenPixelSansSerifAndTwelvePixelBold)
{
    EXPECT_EQ(be_plain_font->Size(), 10);
    EXPECT_EQ(BFont().Size(), 10);
    EXPECT_FALSE(be_plain_font->IsBold());
    EXPECT_EQ(be_bold_font->Size(), 12);
    EXPECT_TRUE(be_bold_font->IsBold());

    // The menu bar is 20 rows high and must hold a line of the plain font.
    font_height height;
    be_plain_font->GetHeight(&height);
    EXPECT_GT(height.ascent, 0);
    EXPECT_GT(height.descent, 0);
    EXPECT_GE(height.leading, 0);
    EXPECT_LE(height.ascent + height.descent + height.leading, 19);

    FontEngine::Default().RequireFonts();
    std::string plain = FontEngine::Default().FontFile(FontStyle::Plain);
    std::string bold = FontEngine::Default().FontFile(FontStyle::Bold);
    EXPECT_NE(plain.find("DejaVuSans"), std::string::npos) << plain;
    EXPECT_NE(plain, bold);
}

TEST(Text, SizesOutsideTheRangeAreCut)
{
    BFont font;
    font.SetSize(0);
    EXPECT_EQ(font.Size(), FontEngine::kMinSize);
    font.SetSize(1e9f);
    EXPECT_EQ(font.Size(), FontEngine::kMaxSize);
    font.SetSize(std::nanf(""));
    EXPECT_EQ(font.Size(), FontEngine::kMaxSize);
    font.SetSize(-3);
    EXPECT_EQ(font.Size(), FontEngine::kMinSize);
    Render("tiny", font);  // draws, however small
}

// Ink stays inside the box made of the pen's travel and the font's ascent and
// descent, and the pen ends exactly where StringWidth says.
TEST(Text, InkLiesInsideItsBoxAndAdvanceEqualsStringWidth)
{
    struct Case {
        const char* text;
        float size;
        bool bold;
    };
    const Case kCases[] = {
        {"Ruxel-Ti-Bopp", 12, false},
        {"Highscores…", 12, true},
        {"Blöcke übrig: 17", 10, false},
        {"Undo Move", 9, false},
        {"Über…", 18, true},
        {"Regeln", 24, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        BFont font = MakeFont(c.size, c.bold);
        Surface surface(400, 60);
        surface.Fill(kWhite);
        Painter painter(surface);
        painter.SetHighColor(kBlack);
        float advance = painter.DrawString(c.text, -1, BPoint(10, 40), font);
        EXPECT_EQ(advance, font.StringWidth(c.text));
        EXPECT_EQ(advance, std::floor(advance));

        font_height height;
        font.GetHeight(&height);
        Ink ink = InkOf(surface, kWhite);
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, 10);
        EXPECT_LE(ink.right, 10 + advance - 1);
        EXPECT_GE(ink.top, 40 - height.ascent);
        EXPECT_LE(ink.bottom, 40 + height.descent - 1);
        EXPECT_GT(ink.right - ink.left, advance / 2);
    }
}

TEST(Text, WidthsAddUpAndBoldIsWider)
{
    const BFont& plain = *be_plain_font;
    EXPECT_EQ(plain.StringWidth("Neues Spiel"), plain.StringWidth("Neues ") + plain.StringWidth("Spiel"));
    EXPECT_EQ(plain.StringWidth("Neues Spiel", 5), plain.StringWidth("Neues"));
    EXPECT_GT(be_bold_font->StringWidth("Neues Spiel"), plain.StringWidth("Neues Spiel"));
    EXPECT_GT(MakeFont(24, false).StringWidth("Spiel"), plain.StringWidth("Spiel"));
    EXPECT_EQ(plain.StringWidth(""), 0);
    EXPECT_EQ(plain.StringWidth(nullptr), 0);
}

TEST(Text, NonAsciiCharactersHaveInk)
{
    const BFont& font = *be_plain_font;
    for (const char* text : {"ü", "…", "ß", "Ö"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(InkOf(Render(text, font), kWhite).Empty());
        EXPECT_GT(font.StringWidth(text), 0);
    }
    // The dots of ü sit above the u: the two differ in ink, not only in code.
    EXPECT_LT(InkOf(Render("ü", font), kWhite).top, InkOf(Render("u", font), kWhite).top);
    // "…" is one character, one glyph, not three bytes' worth of glyphs.
    std::vector<const GlyphBitmap*> glyphs;
    FontEngine::Default().Glyphs(FontStyle::Plain, 12, "…", glyphs);
    EXPECT_EQ(glyphs.size(), 1u);
}

TEST(Text, ANameInAnyScriptDrawsNoMissingGlyphBox)
{
    // DejaVu Sans has Latin and Cyrillic but no Chinese: those come from a
    // face fontconfig finds for them (scripts/install-deps installs one).
    std::vector<const GlyphBitmap*> glyphs;
    FontEngine& engine = FontEngine::Default();
    // A private-use character no font has: the face's missing-glyph box.
    engine.Glyphs(FontStyle::Plain, 10, "\U0010FFFD", glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    const GlyphBitmap box = *glyphs[0];
    ASSERT_GT(box.width, 0) << "the missing-glyph box has ink";
    for (FontStyle style : {FontStyle::Plain, FontStyle::Bold}) {
        SCOPED_TRACE(style == FontStyle::Plain ? "plain" : "bold");
        const std::string name = "Zoë Юлия 张伟明";
        engine.Glyphs(style, style == FontStyle::Plain ? 10 : 12, name, glyphs);
        ASSERT_EQ(glyphs.size(), 12u);
        for (size_t i = 0; i < glyphs.size(); i++) {
            SCOPED_TRACE(i);
            const GlyphBitmap& glyph = *glyphs[i];
            if (i == 3 || i == 8)
                continue;  // the blanks
            EXPECT_GT(glyph.width, 0) << "no ink";
            EXPECT_FALSE(glyph.width == box.width && glyph.height == box.height && glyph.coverage == box.coverage)
                << "the missing-glyph box";
        }
        // The Chinese characters are wide, as a CJK face draws them.
        EXPECT_GE(glyphs[10]->advance, 8);
    }
}

TEST(Text, LengthControlAndMalformedBytes)
{
    const BFont& font = *be_plain_font;
    // The length counts bytes; a zero byte ends the string early.
    EXPECT_TRUE(Render("Hallo Welt", font, 5).Equals(Render("Hallo", font)));
    EXPECT_TRUE(Render("Hallo\0Welt", font, 10).Equals(Render("Hallo", font)));
    // Control characters have neither ink nor width.
    EXPECT_TRUE(Render("Hal\tlo\n", font).Equals(Render("Hallo", font)));
    EXPECT_EQ(font.StringWidth("a\nb"), font.StringWidth("ab"));
    // A torn sequence shows a replacement mark rather than nothing or a crash.
    const char kTorn[] = {'a', char(0xc3), 'b', char(0xe2), char(0x80), 0};
    EXPECT_GT(font.StringWidth(kTorn), font.StringWidth("ab"));
    EXPECT_FALSE(InkOf(Render(kTorn, font), kWhite).Empty());

    Surface surface(10, 10);
    Painter painter(surface);
    EXPECT_EQ(painter.DrawString(nullptr, 4, BPoint(0, 8), font), 0);
}

TEST(Text, CoverageBlendsInEveryMode)
{
    const BFont& font = *be_plain_font;
    Surface over = Render("Rules…", font, -1, B_OP_OVER);
    Surface copy = Render("Rules…", font, -1, B_OP_COPY);
    EXPECT_TRUE(copy.Equals(over));
    // Anti-aliased: some pixels are partly covered, between black and white.
    bool grey = false;
    for (int32 y = 0; y < over.Height() && !grey; y++)
        for (int32 x = 0; x < over.Width() && !grey; x++) {
            rgb_color c = over.PixelAt(x, y);
            grey = c.red > 0 && c.red < 255;
        }
    EXPECT_TRUE(grey);
}

TEST(Text, ClipAndOriginApplyToText)
{
    const BFont& font = *be_plain_font;
    Surface surface(200, 40);
    surface.Fill(kWhite);
    Painter painter(surface);
    painter.SetHighColor(kBlack);
    painter.Translate(BPoint(50, 10));
    painter.ClipTo(BRect(0, 0, 19, 29));
    painter.DrawString("Wwwwwwwwwwwwwwwwww", BPoint(-5, 20), font);
    Ink ink = InkOf(surface, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 50);
    EXPECT_LE(ink.right, 69);
    // Text far outside the surface draws nothing and still reports its advance.
    Surface before = surface;
    EXPECT_EQ(painter.DrawString("Hallo", BPoint(-1e7f, 1e7f), font), font.StringWidth("Hallo"));
    EXPECT_TRUE(surface.Equals(before));
}

// Window threads draw text at the same time, each into a surface of its own;
// sizes nobody used before make them fill the glyph cache together.
TEST(Text, ThreadsDrawConcurrently)
{
    const char* kText = "Spielende! Blöcke übrig…";
    constexpr int kThreads = 4;
    std::vector<Surface> surfaces(kThreads, Surface(300, 40));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; round++) {
                BFont font = MakeFont(float(13 + round % 5), (t + round) % 2 == 1);
                surfaces[t].Fill(kWhite);
                Painter painter(surfaces[t]);
                painter.SetHighColor(kBlack);
                painter.DrawString(kText, -1, BPoint(4, 30), font);
                font_height height;
                font.GetHeight(&height);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread's last round, drawn again alone, gives the same pixels.
    for (int t = 0; t < kThreads; t++) {
        SCOPED_TRACE(t);
        Surface expected = Render(kText, MakeFont(float(13 + 19 % 5), (t + 19) % 2 == 1), -1, B_OP_OVER, BPoint(4, 30));
        expected.Resize(300, 40);
        EXPECT_TRUE(surfaces[t].Equals(expected));
        EXPECT_FALSE(InkOf(surfaces[t], kWhite).Empty());
    }
}

TEST(TextDeathTest, NoUsableFontEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/ruxel-render-nofont-"
        + std::to_string(getpid());
    std::string config = dir + ".conf";
    FILE* file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>", file);
    std::fputs(dir.c_str(), file);
    std::fputs("</cachedir></fontconfig>\n", file);
    std::fclose(file);
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", config.c_str(), 1);
            be_plain_font->StringWidth("x");
        },
        ::testing::ExitedWithCode(1),
        "Ruxel-Ti-Bopp: no usable font: ");
    std::remove(config.c_str());
}

// Text of right-to-left and joined scripts: the order its glyphs show in, the
// joined forms of Arabic letters, and that what is measured is what is drawn.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/Font.h"
#include "render/FontEngine.h"
#include "render/Painter.h"

namespace {

constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kBlack{0, 0, 0, 255};

Surface Blank(int32 scale = 1)
{
    Surface surface(300 * scale, 40 * scale);
    surface.Fill(kWhite);
    return surface;
}

// Draws each piece after the one before, as one string, from x = 10.
Surface Draw(const std::vector<std::string>& pieces, const BFont& font, int32 scale = 1)
{
    Surface surface = Blank(scale);
    Painter painter(surface, scale);
    painter.SetHighColor(kBlack);
    float x = 10;
    for (const std::string& piece : pieces)
        x += painter.DrawString(piece.c_str(), BPoint(x, 28), font);
    return surface;
}

// Columns of surface with any ink, left to right.
std::vector<bool> InkColumns(const Surface& surface)
{
    std::vector<bool> columns(size_t(surface.Width()), false);
    for (int32 y = 0; y < surface.Height(); y++) {
        for (int32 x = 0; x < surface.Width(); x++) {
            if (surface.PixelAt(x, y) != kWhite)
                columns[size_t(x)] = true;
        }
    }
    return columns;
}

// Strokes of ink: pieces of pixels darker than mid-grey, touching by edge or
// corner.
int32 Strokes(const Surface& surface)
{
    const int32 width = surface.Width(), height = surface.Height();
    std::vector<int32> seen(size_t(width) * size_t(height), 0);
    auto dark = [&](int32 x, int32 y) { return surface.PixelAt(x, y).red < 128; };
    int32 strokes = 0;
    std::vector<std::pair<int32, int32>> stack;
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            if (!dark(x, y) || seen[size_t(y) * width + x])
                continue;
            strokes++;
            stack.assign(1, {x, y});
            seen[size_t(y) * width + x] = 1;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                for (int32 dy = -1; dy <= 1; dy++) {
                    for (int32 dx = -1; dx <= 1; dx++) {
                        int32 nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[size_t(ny) * width + nx]
                            || !dark(nx, ny))
                            continue;
                        seen[size_t(ny) * width + nx] = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
        }
    }
    return strokes;
}

LaidOutText Lay(const std::string& text, const BFont& font = *be_plain_font)
{
    LaidOutText laidOut;
    FontEngine::Default().Layout(FontDescription(font).style, font.Size(), text, laidOut);
    return laidOut;
}

const CharacterPlace& PlaceOf(const LaidOutText& laidOut, const std::string& text, const std::string& piece)
{
    const int32 offset = int32(text.find(piece));
    for (const CharacterPlace& place : laidOut.characters) {
        if (place.offset == offset)
            return place;
    }
    ADD_FAILURE() << "no place for " << piece;
    return laidOut.characters.front();
}

}  // namespace

TEST(Shaping, OnlyScriptsThatNeedItAreLaidOut)
{
    for (const char* text : {"Ruxel-Ti-Bopp", "Blöcke übrig: 17 …", "Юлия", "Ελένη", "Zoë 张伟明", "\xc3", ""})
        EXPECT_FALSE(FontEngine::NeedsLayout(text)) << text;
    for (const char* text : {"שרה", "سلمى", "Ali \u200f", "a\u202eb", "देवी"})
        EXPECT_TRUE(FontEngine::NeedsLayout(text)) << text;
}

// A right-to-left name shows its first letter on the right: drawn whole, it
// is its letters drawn one by one from the last to the first.
TEST(Shaping, HebrewShowsItsLettersRightToLeft)
{
    for (const BFont* font : {be_plain_font, be_bold_font}) {
        SCOPED_TRACE(font->IsBold() ? "bold" : "plain");
        for (int32 scale : {1, 2}) {
            SCOPED_TRACE(scale);
            Surface whole = Draw({"שרה"}, *font, scale);
            EXPECT_TRUE(whole.Equals(Draw({"ה", "ר", "ש"}, *font, scale)));
            EXPECT_FALSE(whole.Equals(Draw({"ש", "ר", "ה"}, *font, scale)));
        }
    }
    // The places say the same: the first character rightmost, each one left
    // of the one before, and all of them right to left.
    const std::string name = "שרה";
    LaidOutText laidOut = Lay(name);
    ASSERT_EQ(laidOut.characters.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_TRUE(laidOut.characters[i].rightToLeft);
        if (i > 0) {
            EXPECT_EQ(laidOut.characters[i].right, laidOut.characters[i - 1].left);
        }
    }
    EXPECT_EQ(laidOut.characters[0].right, laidOut.width);
    EXPECT_EQ(laidOut.characters[2].left, 0);
}

// Arabic letters join: the word is one stroke, where its letters in their
// isolated forms stand apart, and each joined form differs from its isolated
// one.
TEST(Shaping, ArabicLettersJoin)
{
    // Large enough that no thin joint fades below mid-grey.
    BFont font(be_plain_font);
    font.SetSize(20);
    const std::string word = "سلمى";
    const std::vector<std::string> letters = {"س", "ل", "م", "ى"};
    Surface joined = Draw({word}, font);
    Surface isolated = Draw({letters[3], letters[2], letters[1], letters[0]}, font);
    // None of the four has a dot: joined they are one stroke.
    EXPECT_EQ(Strokes(joined), 1);
    EXPECT_EQ(Strokes(isolated), 4);
    EXPECT_FALSE(joined.Equals(isolated));
    std::vector<const GlyphBitmap*> alone;
    LaidOutText laidOut = Lay(word, font);
    ASSERT_EQ(laidOut.glyphs.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(letters[i]);
        FontEngine::Default().Glyphs(FontStyle::Plain, font.Size(), letters[i], alone);
        // The glyphs show from the left, so the first letter is the last glyph.
        const GlyphBitmap& shaped = *laidOut.glyphs[3 - i].glyph;
        EXPECT_FALSE(shaped.width == alone[0]->width && shaped.coverage == alone[0]->coverage)
            << "drawn in its isolated form";
    }
    EXPECT_GT(PlaceOf(laidOut, word, "س").left, PlaceOf(laidOut, word, "ى").left);
}

// In a left-to-right line a right-to-left name turns round on its own, and
// numbers inside it still read left to right; the Latin part keeps exactly
// the pixels it has alone.
TEST(Shaping, MixedDirectionsKeepEachPartInItsOrder)
{
    const BFont& font = *be_plain_font;
    const std::string text = "Zoë שרה 42";
    LaidOutText laidOut = Lay(text);
    const CharacterPlace z = PlaceOf(laidOut, text, "Z");
    const CharacterPlace shin = PlaceOf(laidOut, text, "ש");
    const CharacterPlace he = PlaceOf(laidOut, text, "ה");
    const CharacterPlace four = PlaceOf(laidOut, text, "4");
    const CharacterPlace two = PlaceOf(laidOut, text, "2");
    EXPECT_EQ(z.left, 0);
    EXPECT_FALSE(z.rightToLeft);
    EXPECT_LT(four.left, two.left);
    EXPECT_LT(two.right, he.right);
    EXPECT_LT(he.left, shin.left);
    EXPECT_EQ(shin.right, laidOut.width);

    Surface mixed = Draw({text}, font);
    Surface latin = Draw({"Zoë "}, font);
    const int32 latinWidth = int32(font.StringWidth("Zoë "));
    for (int32 y = 0; y < mixed.Height(); y++) {
        for (int32 x = 0; x < 10 + latinWidth; x++)
            ASSERT_EQ(mixed.PixelAt(x, y), latin.PixelAt(x, y)) << x << ", " << y;
    }
    // A right-to-left line: the brackets turn with it, mirrored.
    EXPECT_TRUE(Draw({"علي (Ali)"}, font).Equals(Draw({"(Ali) ", "علي"}, font)));
}

// What the layouts measure is where drawing leaves the pen, and the ink lies
// inside it, at every scale; names in any script draw no missing-glyph box.
TEST(Shaping, MeasuringAgreesWithDrawing)
{
    std::vector<const GlyphBitmap*> box;
    FontEngine::Default().Glyphs(FontStyle::Plain, 10, "\U0010FFFD", box);
    const char* kTexts[] = {"שרה לוי", "سلمى الحسيني", "Zoë שרה 42", "张伟明 علي", "مرحبا (Hallo) עולם 2024", "لا"};
    for (const char* text : kTexts) {
        for (const BFont* font : {be_plain_font, be_bold_font}) {
            for (int32 scale : {1, 3}) {
                SCOPED_TRACE(std::string(text) + (font->IsBold() ? " bold " : " plain ") + std::to_string(scale));
                Surface surface = Blank(scale);
                Painter painter(surface, scale);
                painter.SetHighColor(kBlack);
                const float advance = painter.DrawString(text, BPoint(10, 28), *font);
                EXPECT_EQ(advance, font->StringWidth(text));
                EXPECT_EQ(advance, Lay(text, *font).width);
                std::vector<bool> columns = InkColumns(surface);
                auto first = std::find(columns.begin(), columns.end(), true) - columns.begin();
                auto last = columns.rend() - std::find(columns.rbegin(), columns.rend(), true) - 1;
                EXPECT_GE(first, 10 * scale - 1);
                EXPECT_LE(last, (10 + int32(advance)) * scale);
                for (const PlacedGlyph& placed : Lay(text, *font).glyphs) {
                    const GlyphBitmap& glyph = *placed.glyph;
                    EXPECT_FALSE(glyph.width == box[0]->width && glyph.coverage == box[0]->coverage)
                        << "a missing-glyph box";
                }
            }
        }
    }
}

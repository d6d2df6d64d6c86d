// The web page draws text from glyphs the desktop's engine baked at build time.
// Every text must measure and look as on the desktop, or a text that fits on
// the desktop runs past its view on the page: each baked size of both styles
// has the desktop's metrics, advances and bitmaps, character by character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/FontEngine.h"
#include "render/GlyphFile.h"

// The web page's engine (baked_engine.cpp), reading the glyph file of scale 2.
FontMetrics BakedMetrics(FontStyle style, float size);
int32 BakedStringWidth(FontStyle style, float size, std::string_view text);
void BakedGlyphs(FontStyle style, float size, std::string_view text, std::vector<const GlyphBitmap*>& out);

namespace {

TEST(BakedFont, MatchesTheDesktopEngine)
{
    FontEngine& desktop = FontEngine::Default();
    // The game's own non-ASCII characters, a whole line, and each baked size
    // of the glyph file of scale 2 (its unit sizes and their doubles).
    const std::string text = "Zoë Größe ÄÖÜäöü·… 0123456789 The quick brown fox, jumps! (over) [the] lazy dog?";
    std::vector<float> sizes;
    for (float size : glyph_file::kUnitSizes) {
        sizes.push_back(size);
        sizes.push_back(size * 2);
    }
    std::vector<const GlyphBitmap*> expected, got;
    for (FontStyle style : {FontStyle::Plain, FontStyle::Bold}) {
        for (float size : sizes) {
            SCOPED_TRACE(std::to_string(int(style)) + " at " + std::to_string(size));
            FontMetrics a = desktop.Metrics(style, size);
            FontMetrics b = BakedMetrics(style, size);
            EXPECT_EQ(a.ascent, b.ascent);
            EXPECT_EQ(a.descent, b.descent);
            EXPECT_EQ(a.leading, b.leading);
            EXPECT_EQ(desktop.StringWidth(style, size, text), BakedStringWidth(style, size, text));
            desktop.Glyphs(style, size, text, expected);
            BakedGlyphs(style, size, text, got);
            ASSERT_EQ(expected.size(), got.size());
            for (size_t i = 0; i < got.size(); i++) {
                EXPECT_EQ(expected[i]->advance, got[i]->advance) << i;
                EXPECT_EQ(expected[i]->left, got[i]->left) << i;
                EXPECT_EQ(expected[i]->top, got[i]->top) << i;
                EXPECT_EQ(expected[i]->coverage, got[i]->coverage) << i;
            }
        }
    }
}

TEST(BakedFont, WhatWasNotBakedStaysDrawable)
{
    FontEngine& desktop = FontEngine::Default();
    // A character outside the baked set shows as U+FFFD; a size between the
    // baked ones takes the nearest; control characters have no advance.
    EXPECT_EQ(BakedStringWidth(FontStyle::Plain, 10, "\xe4\xb8\x80"),
              desktop.StringWidth(FontStyle::Plain, 10, "\xef\xbf\xbd"));
    EXPECT_EQ(BakedStringWidth(FontStyle::Bold, 11.9f, "abc"), desktop.StringWidth(FontStyle::Bold, 12, "abc"));
    EXPECT_EQ(BakedStringWidth(FontStyle::Plain, 10, "a\tb"), desktop.StringWidth(FontStyle::Plain, 10, "ab"));
}

}  // namespace

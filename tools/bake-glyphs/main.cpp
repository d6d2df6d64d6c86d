// Renders the glyphs the web page draws with, through the desktop's own text
// engine, into one file (render/GlyphFile.h) for one scale: every unit size the
// windows use (whose advances and metrics lay the texts out) and the same sizes
// times the scale (whose bitmaps are drawn). The characters are Latin-1,
// Latin Extended-A, the usual punctuation and U+FFFD for the rest.
//
//   bake-glyphs <scale 1..4> <output>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/FontEngine.h"
#include "render/GlyphFile.h"

namespace {

void Put32(std::string& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xff));
}

void PutFloat(std::string& out, float value)
{
    uint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(out, bits);
}

std::string Utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s.push_back(char(c));
    } else if (c < 0x800) {
        s.push_back(char(0xc0 | (c >> 6)));
        s.push_back(char(0x80 | (c & 0x3f)));
    } else {
        s.push_back(char(0xe0 | (c >> 12)));
        s.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        s.push_back(char(0x80 | (c & 0x3f)));
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strlen(argv[1]) != 1 || argv[1][0] < '1' || argv[1][0] > '4') {
        std::fprintf(stderr, "usage: bake-glyphs <scale 1..4> <output>\n");
        return 2;
    }
    const int scale = argv[1][0] - '0';
    std::vector<char32_t> characters;
    for (char32_t c = 0x20; c <= 0x7e; c++)
        characters.push_back(c);
    for (char32_t c = 0xa0; c <= 0x17f; c++)
        characters.push_back(c);
    for (char32_t c : {0x2013,
                       0x2014,
                       0x2018,
                       0x2019,
                       0x201a,
                       0x201c,
                       0x201d,
                       0x201e,
                       0x2022,
                       0x2026,
                       0x20ac,
                       0x2190,
                       0x2191,
                       0x2192,
                       0x2193,
                       0xfffd})
        characters.push_back(c);

    std::vector<float> sizes;
    for (float size : glyph_file::kUnitSizes) {
        for (float each : {size, size * float(scale)}) {
            bool known = false;
            for (float s : sizes)
                known = known || s == each;
            if (!known)
                sizes.push_back(each);
        }
    }

    FontEngine& engine = FontEngine::Default();
    engine.RequireFonts();
    std::string metrics, glyphs;
    uint32 metricsCount = 0, glyphCount = 0;
    std::vector<const GlyphBitmap*> out;
    for (FontStyle style : {FontStyle::Plain, FontStyle::Bold}) {
        for (float size : sizes) {
            const int32 size64 = int32(size * 64);
            FontMetrics m = engine.Metrics(style, size);
            metrics.push_back(char(style == FontStyle::Bold ? 1 : 0));
            metrics.append(3, '\0');
            Put32(metrics, uint32(size64));
            PutFloat(metrics, m.ascent);
            PutFloat(metrics, m.descent);
            PutFloat(metrics, m.leading);
            metricsCount++;
            for (char32_t c : characters) {
                engine.Glyphs(style, size, Utf8(c), out);
                if (out.size() != 1)
                    continue;
                const GlyphBitmap& g = *out[0];
                glyphs.push_back(char(style == FontStyle::Bold ? 1 : 0));
                glyphs.append(3, '\0');
                Put32(glyphs, uint32(size64));
                Put32(glyphs, uint32(c));
                Put32(glyphs, uint32(g.left));
                Put32(glyphs, uint32(g.top));
                Put32(glyphs, uint32(g.width));
                Put32(glyphs, uint32(g.height));
                Put32(glyphs, uint32(g.advance));
                glyphs.append(reinterpret_cast<const char*>(g.coverage.data()), g.coverage.size());
                glyphCount++;
            }
        }
    }
    std::string file(glyph_file::kMagic, 4);
    Put32(file, glyph_file::kVersion);
    Put32(file, metricsCount);
    Put32(file, glyphCount);
    file += metrics;
    file += glyphs;

    FILE* output = std::fopen(argv[2], "wb");
    if (output == nullptr || std::fwrite(file.data(), 1, file.size(), output) != file.size()
        || std::fclose(output) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}

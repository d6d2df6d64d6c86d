#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "interface/Font.h"
#include "support/GraphicsDefs.h"
#include "support/Point.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

// One style run: from offset (bytes) up to the next run's offset.
struct StyleRun {
    int32 offset = 0;
    BFont font;
    rgb_color color{0, 0, 0, 255};

    bool SameStyle(const StyleRun& other) const { return font == other.font && color == other.color; }
};

// The styles of a text: runs sorted by offset, the first at 0, no two neighbours
// alike. Offsets past the text's end are harmless: nothing lies there.
class StyleRuns {
public:
    explicit StyleRuns(const BFont& font = BFont(), rgb_color color = rgb_color{0, 0, 0, 255});

    void Reset(const BFont& font, rgb_color color);
    // Gives [start, end) the styles of runs (absolute offsets, sorted); the part of
    // the range before the first run's offset takes the first run's style. Text
    // behind end keeps the style it had.
    void Apply(int32 start, int32 end, const std::vector<StyleRun>& runs);
    const StyleRun& At(int32 offset) const;
    // Keep the styles on their characters when text is inserted or removed; what is
    // inserted takes the style of the character before it.
    void Inserted(int32 offset, int32 length);
    void Removed(int32 start, int32 end);
    const std::vector<StyleRun>& Runs() const { return fRuns; }

private:
    void Merge();

    std::vector<StyleRun> fRuns;
};

// Carets, presses and selections over one line of laid-out text, whatever its
// directions. Offsets count from the line's start; end is its length.
namespace line_places {

// Where the caret before the character at offset stands: that character's
// leading edge (its left, or its right when it reads right to left). At the
// end of the line, the trailing edge of its last character.
float CaretX(const LaidOutText& line, int32 offset);
// The character boundary nearest to x: a press on a character's leading half
// is before it, on its trailing half after it.
int32 OffsetAtX(const LaidOutText& line, float x, int32 end);
// The pixel spans [left, right) the characters of [from, to) cover, left to
// right, touching ones joined: one for a single direction, more where the
// range crosses one.
std::vector<std::pair<float, float>> Spans(const LaidOutText& line, int32 from, int32 to);

}  // namespace line_places

// How text is measured; the view uses the font engine, tests a fixed pitch.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual float Width(const BFont& font, std::string_view text) const;
    virtual font_height Height(const BFont& font) const;
};

// One laid-out line. stops[i] is a character boundary and xs[i] its pen position
// from the text rectangle's left edge; the last stop is end.
struct TextLine {
    int32 start = 0;
    int32 end = 0;   // behind the last character shown (a line end is not shown)
    int32 next = 0;  // where the following line starts
    float top = 0;   // from the text rectangle's top
    float ascent = 0;
    float height = 0;
    std::vector<int32> stops;
    std::vector<float> xs;
};

// Wraps UTF-8 text into lines no wider than a width: at blanks where it can,
// inside a word only when the word alone is too wide. Line ends always break.
class TextLayout {
public:
    void Build(std::string_view text, const StyleRuns& styles, float width, const TextMeasure& measure);

    const std::vector<TextLine>& Lines() const { return fLines; }
    float Height() const;
    int32 TextLength() const { return fLength; }

    // Index of the line that holds offset (a line end belongs to its line).
    int32 LineAt(int32 offset) const;
    // The character boundary nearest to point (relative to the text rectangle).
    int32 OffsetAt(BPoint point) const;
    // Top-left of the character at offset and the height of its line.
    BPoint PointAt(int32 offset, float* height) const;
    // Rectangles covering the characters of [start, end), one per line touched.
    std::vector<BRect> RangeRects(int32 start, int32 end) const;

private:
    float XOf(const TextLine& line, int32 offset) const;

    std::vector<TextLine> fLines;
    int32 fLength = 0;
};

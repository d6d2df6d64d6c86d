#include "interface/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "support/Utf8.h"

StyleRuns::StyleRuns(const BFont& font, rgb_color color)
{
    Reset(font, color);
}

void StyleRuns::Reset(const BFont& font, rgb_color color)
{
    fRuns.clear();
    fRuns.push_back(StyleRun{0, font, color});
}

const StyleRun& StyleRuns::At(int32 offset) const
{
    auto after = std::upper_bound(
        fRuns.begin(), fRuns.end(), offset, [](int32 value, const StyleRun& run) { return value < run.offset; });
    if (after == fRuns.begin())
        return fRuns.front();
    return *(after - 1);
}

void StyleRuns::Apply(int32 start, int32 end, const std::vector<StyleRun>& runs)
{
    start = std::max<int32>(start, 0);
    if (end <= start || runs.empty())
        return;
    StyleRun behind = At(end);
    behind.offset = end;

    // Callers' arrays are not trusted to be sorted.
    std::vector<StyleRun> given = runs;
    std::stable_sort(
        given.begin(), given.end(), [](const StyleRun& a, const StyleRun& b) { return a.offset < b.offset; });

    std::vector<StyleRun> result;
    for (const StyleRun& run : fRuns) {
        if (run.offset < start)
            result.push_back(run);
    }
    for (size_t i = 0; i < given.size(); i++) {
        StyleRun run = given[i];
        if (i == 0 || run.offset < start)
            run.offset = start;
        if (run.offset >= end)
            break;
        // A later run at the same offset wins over an earlier one.
        if (!result.empty() && result.back().offset == run.offset)
            result.back() = run;
        else
            result.push_back(run);
    }
    result.push_back(behind);
    for (const StyleRun& run : fRuns) {
        if (run.offset > end)
            result.push_back(run);
    }
    fRuns = std::move(result);
    Merge();
}

void StyleRuns::Inserted(int32 offset, int32 length)
{
    if (length <= 0)
        return;
    for (StyleRun& run : fRuns) {
        if (run.offset > offset || (run.offset == offset && offset > 0))
            run.offset += length;
    }
}

void StyleRuns::Removed(int32 start, int32 end)
{
    if (end <= start)
        return;
    std::vector<StyleRun> result;
    for (StyleRun run : fRuns) {
        if (run.offset > start)
            run.offset = run.offset < end ? start : run.offset - (end - start);
        // The last run that lands on an offset is the style found there now.
        if (!result.empty() && result.back().offset == run.offset)
            result.back() = run;
        else
            result.push_back(run);
    }
    fRuns = std::move(result);
    Merge();
}

void StyleRuns::Merge()
{
    std::vector<StyleRun> merged;
    for (const StyleRun& run : fRuns) {
        if (!merged.empty() && merged.back().SameStyle(run))
            continue;
        merged.push_back(run);
    }
    fRuns = std::move(merged);
}

namespace line_places {

namespace {

// The offset where the character after the one at index begins.
int32 After(const LaidOutText& line, size_t index, int32 end)
{
    return index + 1 < line.characters.size() ? line.characters[index + 1].offset : end;
}

}  // namespace

float CaretX(const LaidOutText& line, int32 offset)
{
    const std::vector<CharacterPlace>& places = line.characters;
    if (places.empty())
        return 0;
    auto at = std::lower_bound(places.begin(), places.end(), offset, [](const CharacterPlace& place, int32 value) {
        return place.offset < value;
    });
    if (at == places.end())
        return float(places.back().rightToLeft ? places.back().left : places.back().right);
    return float(at->rightToLeft ? at->right : at->left);
}

int32 OffsetAtX(const LaidOutText& line, float x, int32 end)
{
    const std::vector<CharacterPlace>& places = line.characters;
    if (places.empty())
        return 0;
    // Left or right of everything: the boundary at that side of the
    // character that shows there.
    size_t leftmost = 0, rightmost = 0;
    for (size_t i = 0; i < places.size(); i++) {
        const CharacterPlace& place = places[i];
        if (place.right > place.left && place.left <= x && x < place.right) {
            const float middle = float(place.left) + float(place.right - place.left) / 2;
            const bool before = place.rightToLeft ? x >= middle : x < middle;
            return before ? place.offset : After(line, i, end);
        }
        if (place.left < places[leftmost].left)
            leftmost = i;
        if (place.right > places[rightmost].right)
            rightmost = i;
    }
    if (x < float(places[leftmost].left))
        return places[leftmost].rightToLeft ? After(line, leftmost, end) : places[leftmost].offset;
    return places[rightmost].rightToLeft ? places[rightmost].offset : After(line, rightmost, end);
}

std::vector<std::pair<float, float>> Spans(const LaidOutText& line, int32 from, int32 to)
{
    std::vector<std::pair<float, float>> spans;
    for (const CharacterPlace& place : line.characters) {
        if (place.offset >= from && place.offset < to && place.right > place.left)
            spans.emplace_back(float(place.left), float(place.right));
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<float, float>> joined;
    for (const auto& span : spans) {
        if (!joined.empty() && span.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, span.second);
        else
            joined.push_back(span);
    }
    return joined;
}

}  // namespace line_places

float TextMeasure::Width(const BFont& font, std::string_view text) const
{
    return font.StringWidth(text.data(), static_cast<int32>(text.size()));
}

font_height TextMeasure::Height(const BFont& font) const
{
    font_height height{};
    font.GetHeight(&height);
    return height;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ';
}

}  // namespace

void TextLayout::Build(std::string_view text, const StyleRuns& styles, float width, const TextMeasure& measure)
{
    fLines.clear();
    fLength = static_cast<int32>(text.size());
    // At least one character fits on every line, so a tiny width still ends.
    width = std::max(width, 1.0f);

    const std::vector<StyleRun>& runs = styles.Runs();
    float top = 0;
    size_t offset = 0;
    for (;;) {
        TextLine line;
        line.start = static_cast<int32>(offset);
        line.stops.push_back(line.start);
        line.xs.push_back(0);
        float x = 0;
        size_t breakAfterBlank = 0;  // 0: no blank on this line yet
        size_t breakIndex = 0;       // stops index that belongs to breakAfterBlank
        bool hardEnd = false;
        while (offset < text.size()) {
            if (text[offset] == '\n') {
                hardEnd = true;
                break;
            }
            size_t next = utf8::Next(text, offset);
            const StyleRun& run = styles.At(static_cast<int32>(offset));
            float advance = measure.Width(run.font, text.substr(offset, next - offset));
            bool blank = IsBlank(text[offset]);
            if (!blank && x + advance > width && line.stops.size() > 1) {
                if (breakAfterBlank != 0) {
                    // Hand the word begun after the last blank to the next line.
                    offset = breakAfterBlank;
                    line.stops.resize(breakIndex + 1);
                    line.xs.resize(breakIndex + 1);
                }
                break;
            }
            x += advance;
            offset = next;
            line.stops.push_back(static_cast<int32>(offset));
            line.xs.push_back(x);
            if (blank) {
                breakAfterBlank = offset;
                breakIndex = line.stops.size() - 1;
            }
        }
        line.end = static_cast<int32>(offset);
        line.next = hardEnd ? line.end + 1 : line.end;

        // The line is as tall as the tallest style it shows (an empty line: the
        // style where it starts).
        float ascent = 0, descent = 0, leading = 0;
        int32 last = std::max(line.end, line.start + 1);
        for (size_t i = 0; i < runs.size(); i++) {
            int32 runEnd = i + 1 < runs.size() ? runs[i + 1].offset : INT32_MAX;
            if (runEnd <= line.start || runs[i].offset >= last)
                continue;
            font_height h = measure.Height(runs[i].font);
            ascent = std::max(ascent, h.ascent);
            descent = std::max(descent, h.descent);
            leading = std::max(leading, h.leading);
        }
        line.top = top;
        line.ascent = std::ceil(ascent);
        line.height = std::ceil(ascent) + std::ceil(descent) + std::ceil(leading);
        top += line.height;
        fLines.push_back(std::move(line));

        if (hardEnd)
            offset++;
        else if (offset >= text.size())
            break;
    }
}

float TextLayout::Height() const
{
    if (fLines.empty())
        return 0;
    return fLines.back().top + fLines.back().height;
}

int32 TextLayout::LineAt(int32 offset) const
{
    if (fLines.empty())
        return 0;
    for (size_t i = 0; i + 1 < fLines.size(); i++) {
        if (offset < fLines[i].next)
            return static_cast<int32>(i);
    }
    return static_cast<int32>(fLines.size() - 1);
}

int32 TextLayout::OffsetAt(BPoint point) const
{
    if (fLines.empty())
        return 0;
    size_t index = 0;
    while (index + 1 < fLines.size() && point.y >= fLines[index].top + fLines[index].height)
        index++;
    const TextLine& line = fLines[index];
    // A soft-wrapped line's last stop is the next line's start: a press right of
    // the line means its last character, not the next line.
    size_t count = line.stops.size();
    if (line.next == line.end && index + 1 < fLines.size() && count > 1)
        count--;
    size_t best = 0;
    for (size_t i = 1; i < count; i++) {
        // Nearest boundary; a press on the left half of a character is before it.
        float middle = (line.xs[i - 1] + line.xs[i]) / 2;
        if (point.x >= middle)
            best = i;
        else
            break;
    }
    return line.stops[best];
}

float TextLayout::XOf(const TextLine& line, int32 offset) const
{
    auto found = std::upper_bound(line.stops.begin(), line.stops.end(), offset);
    if (found == line.stops.begin())
        return 0;
    return line.xs[(found - line.stops.begin()) - 1];
}

BPoint TextLayout::PointAt(int32 offset, float* height) const
{
    if (fLines.empty()) {
        if (height)
            *height = 0;
        return BPoint(0, 0);
    }
    offset = std::clamp<int32>(offset, 0, fLength);
    const TextLine& line = fLines[LineAt(offset)];
    if (height)
        *height = line.height;
    return BPoint(XOf(line, offset), line.top);
}

std::vector<BRect> TextLayout::RangeRects(int32 start, int32 end) const
{
    std::vector<BRect> rects;
    if (start > end)
        std::swap(start, end);
    start = std::max<int32>(start, 0);
    end = std::min(end, fLength);
    for (const TextLine& line : fLines) {
        int32 from = std::max(start, line.start);
        int32 to = std::min(end, line.end);
        if (from >= to)
            continue;
        float left = XOf(line, from);
        float right = XOf(line, to);
        if (right > left)
            rects.push_back(BRect(left, line.top, right - 1, line.top + line.height - 1));
    }
    return rects;
}

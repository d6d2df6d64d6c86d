// The editing model of the text control and the layout of the text view, without
// windows: whole-character editing, line wrapping, offsets and style runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface/TextEditor.h"
#include "interface/TextLayout.h"
#include "support/Utf8.h"

namespace {

// Every character is 10 pixels wide (a blank too); a 20-pixel font is twice that.
class FixedPitch : public TextMeasure {
public:
    float Width(const BFont& font, std::string_view text) const override
    {
        float pitch = font.Size() >= 20 ? 20 : 10;
        int count = 0;
        for (unsigned char c : text)
            count += (c & 0xC0) != 0x80;
        return pitch * count;
    }
    font_height Height(const BFont& font) const override
    {
        return font.Size() >= 20 ? font_height{16, 4, 0} : font_height{9, 3, 0};
    }
};

struct EditStep {
    const char* keys;  // b Backspace, d Delete, l Left, r Right, h Home, e End, other: typed
    const char* text;
    int32 caret;
};

void Apply(TextEditor& editor, const std::string& keys)
{
    for (char key : keys) {
        switch (key) {
            case 'b':
                editor.Backspace();
                break;
            case 'd':
                editor.Delete();
                break;
            case 'l':
                editor.Left();
                break;
            case 'r':
                editor.Right();
                break;
            case 'h':
                editor.Home();
                break;
            case 'e':
                editor.End();
                break;
            // Upper case: the same with Shift, which selects; A selects all.
            case 'L':
                editor.Left(Selecting::kYes);
                break;
            case 'R':
                editor.Right(Selecting::kYes);
                break;
            case 'H':
                editor.Home(Selecting::kYes);
                break;
            case 'E':
                editor.End(Selecting::kYes);
                break;
            case 'A':
                editor.SelectAll();
                break;
            default:
                editor.Insert(std::string(1, key));
                break;
        }
    }
}

}  // namespace

TEST(TextEditor, EditsTwoAndThreeByteCharactersWhole)
{
    // "aä€b": a (1 byte), ä (2 bytes), € (3 bytes), b; the caret starts at the end (7).
    struct Case {
        const char* name;
        const char* keys;
        const char* text;
        int32 caret;
    };
    const Case kCases[] = {
        {"backspace removes the last character", "b", "aä€", 6},
        {"two backspaces remove b and the euro", "bb", "aä", 3},
        {"three backspaces reach the two-byte one", "bbb", "a", 1},
        {"backspace at the start does nothing", "hb", "aä€b", 0},
        {"left steps over the euro as one", "ll", "aä€b", 3},
        {"delete takes the euro whole", "lld", "aäb", 3},
        {"delete at the end does nothing", "d", "aä€b", 7},
        {"right after home passes a then ä", "hrr", "aä€b", 3},
        {"typing goes in at the caret", "hrX", "aXä€b", 2},
        {"end after home", "he", "aä€b", 7},
        {"left at the start stays", "hl", "aä€b", 0},
        {"right at the end stays", "r", "aä€b", 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextEditor editor("aä€b");
        Apply(editor, c.keys);
        EXPECT_EQ(editor.Text(), c.text);
        EXPECT_EQ(editor.Caret(), c.caret);
    }
}

TEST(TextEditor, ASelectionGrowsByWholeCharactersAndEditsGoInItsPlace)
{
    // "aä€b" again: offsets 0 a 1 ä 3 € 6 b 7.
    struct Case {
        const char* name;
        const char* keys;
        const char* text;
        int32 from, to;  // the selection afterwards
        const char* selected;
    };
    const Case kCases[] = {
        {"shift+left twice takes b and the euro whole", "LL", "aä€b", 3, 7, "€b"},
        {"shift+home from the end takes all", "H", "aä€b", 0, 7, "aä€b"},
        {"shift+end after home takes all", "hE", "aä€b", 0, 7, "aä€b"},
        {"back over the anchor selects the other way", "hRRLLL", "aä€b", 0, 0, ""},
        {"select all", "A", "aä€b", 0, 7, "aä€b"},
        {"left drops a selection at its start", "LLl", "aä€b", 3, 3, ""},
        {"right drops it at its end", "hRRr", "aä€b", 3, 3, ""},
        {"typing replaces it", "hRRX", "X€b", 1, 1, ""},
        {"backspace deletes it, not one more", "LLb", "aä", 3, 3, ""},
        {"delete deletes it", "hRd", "ä€b", 0, 0, ""},
        {"a move without shift drops it", "Ah", "aä€b", 0, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextEditor editor("aä€b");
        Apply(editor, c.keys);
        int32 from = -1, to = -1;
        editor.GetSelection(&from, &to);
        EXPECT_EQ(editor.Text(), c.text);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        EXPECT_EQ(editor.SelectedText(), c.selected);
    }
    // A caret set into a character lands before it; a limit keeps the
    // selection inside the text.
    TextEditor editor("aä€b");
    editor.SetCaret(1);
    editor.SetCaret(5, Selecting::kYes);
    EXPECT_EQ(editor.SelectedText(), "ä");
    editor.SelectAll();
    editor.SetMaxCharacters(2);
    EXPECT_EQ(editor.SelectedText(), "aä");
    editor.Insert("xyz");
    EXPECT_EQ(editor.Text(), "xy") << "the selection makes room for what replaces it";
}

TEST(TextEditor, InsertKeepsOneLineOfValidUtf8)
{
    TextEditor editor;
    editor.Insert("a\nb\tc\x01"
                  "d\xC3"
                  "e\xE2\x82");
    EXPECT_EQ(editor.Text(),
              "a b cd\xEF\xBF\xBD"
              "e\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(editor.Caret(), int32(editor.Text().size()));

    // A caret set inside a character moves back to its start.
    editor.SetText("x€");
    editor.SetCaret(3);
    EXPECT_EQ(editor.Caret(), 1);
    editor.SetCaret(-5);
    EXPECT_EQ(editor.Caret(), 0);
    editor.SetCaret(999);
    EXPECT_EQ(editor.Caret(), 4);
}

TEST(TextEditor, MegabytePasteIsOneInsertion)
{
    std::string big;
    for (int i = 0; i < (1 << 20) / 4; i++)
        big += "ab\xC3\xA4";  // "abä"
    TextEditor editor("<>");
    editor.Left();
    editor.Insert(big);
    ASSERT_EQ(editor.Text().size(), big.size() + 2);
    EXPECT_EQ(editor.Text().front(), '<');
    EXPECT_EQ(editor.Text().back(), '>');
    EXPECT_EQ(editor.Caret(), int32(big.size() + 1));
    EXPECT_TRUE(editor.Backspace());
    EXPECT_EQ(editor.Caret(), int32(big.size() - 1)) << "the ä goes as one";
}

TEST(TextEditor, LimitCountsCharactersAndCutsAMegabytePasteAtABoundary)
{
    std::string big;
    for (int i = 0; i < (1 << 20) / 3; i++)
        big += "\xE2\x82\xAC";  // "€", three bytes
    TextEditor editor("ab");
    editor.SetMaxCharacters(100);
    editor.Home();
    editor.Insert(big);
    EXPECT_EQ(utf8::CountChars(editor.Text()), 100);
    EXPECT_EQ(editor.Text().size(), 98u * 3 + 2);
    EXPECT_TRUE(utf8::IsValid(editor.Text()));
    EXPECT_EQ(editor.Text().substr(editor.Text().size() - 2), "ab");
    EXPECT_EQ(editor.Caret(), 98 * 3);
    editor.Insert("x");
    EXPECT_EQ(utf8::CountChars(editor.Text()), 100) << "full: nothing more goes in";

    editor.SetMaxCharacters(-1);
    EXPECT_EQ(editor.Text(), "") << "a negative limit counts as none allowed";
}

TEST(TextLayout, WrapsAtBlanksAndBreaksLongWordsAndLineEnds)
{
    struct Case {
        const char* name;
        const char* text;
        float width;
        std::vector<std::string> lines;  // each line's characters, line ends left out
    };
    const Case kCases[] = {
        {"fits", "ab cd", 100, {"ab cd"}},
        {"wraps after the blank", "ab cd", 40, {"ab ", "cd"}},
        {"blanks hang at the end", "ab   cd", 20, {"ab   ", "cd"}},
        {"a long word is broken", "abcdefg", 30, {"abc", "def", "g"}},
        {"line ends break", "a\n\nb", 100, {"a", "", "b"}},
        {"a final line end starts an empty line", "a\n", 100, {"a", ""}},
        {"empty text has one line", "", 100, {""}},
        {"multi-byte characters are whole", "äöü€", 20, {"äö", "ü€"}},
        {"too narrow still shows one per line", "ab", 1, {"a", "b"}},
    };
    FixedPitch measure;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextLayout layout;
        std::string text = c.text;
        layout.Build(text, StyleRuns(), c.width, measure);
        std::vector<std::string> lines;
        for (const TextLine& line : layout.Lines())
            lines.push_back(text.substr(size_t(line.start), size_t(line.end - line.start)));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextLayout, OffsetAtFindsEveryCharacterBoundaryOfALine)
{
    // "aä€ bcd" at width 45 wraps after the blank: "aä€ " (bytes 0-6) and "bcd".
    const std::string text = "aä€ bcd";
    FixedPitch measure;
    TextLayout layout;
    layout.Build(text, StyleRuns(), 45, measure);
    ASSERT_EQ(layout.Lines().size(), 2u);
    const TextLine& first = layout.Lines()[0];
    ASSERT_EQ(text.substr(0, size_t(first.end)), "aä€ ");

    // Every byte of the first line: a press on the left half of a character gives
    // its start, on the right half the start of the next one. Interior bytes of a
    // character are never answered.
    for (size_t byte = 0; byte < size_t(first.end); byte++) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        int32 start = int32(byte);
        while ((static_cast<unsigned char>(text[size_t(start)]) & 0xC0) == 0x80)
            start--;
        float height = 0;
        BPoint point = layout.PointAt(int32(byte), &height);
        EXPECT_EQ(height, 12);
        EXPECT_EQ(layout.OffsetAt(point + BPoint(2, 5)), start);
        // The blank's right half is still the blank: the boundary behind it starts
        // the next line.
        int32 next = std::min<int32>(int32(utf8::Next(text, size_t(start))), 6);
        EXPECT_EQ(layout.OffsetAt(point + BPoint(6, 5)), next);
    }
    // Right of the wrapped line's text: its last boundary before the next line, not
    // the next line's start.
    EXPECT_EQ(layout.OffsetAt(BPoint(500, 5)), 6);
    EXPECT_EQ(layout.OffsetAt(BPoint(-20, -20)), 0) << "above and left: the first offset";
    EXPECT_EQ(layout.OffsetAt(BPoint(12, 13)), 8) << "second line starts at row 12";
    EXPECT_EQ(layout.OffsetAt(BPoint(500, 500)), int32(text.size()));
}

TEST(StyleRuns, ApplyingARangeKeepsTheStylesAroundIt)
{
    // Styles written as one letter per byte of a 10-byte text: the colour's red.
    auto picture = [](const StyleRuns& runs) {
        std::string out;
        for (int32 i = 0; i < 10; i++)
            out += char('0' + runs.At(i).color.red);
        return out;
    };
    auto run = [](int32 offset, uint8 red) { return StyleRun{offset, BFont(), rgb_color{red, 0, 0, 255}}; };
    StyleRuns runs(BFont(), rgb_color{0, 0, 0, 255});
    runs.Apply(3, 6, {run(3, 1)});
    EXPECT_EQ(picture(runs), "0001110000");
    runs.Apply(0, 2, {run(0, 2)});
    EXPECT_EQ(picture(runs), "2201110000");
    runs.Apply(5, 9, {run(5, 3), run(7, 4)});
    EXPECT_EQ(picture(runs), "2201133440");
    runs.Apply(4, 4, {run(4, 5)});
    EXPECT_EQ(picture(runs), "2201133440") << "an empty range changes nothing";
    runs.Apply(2, 8, {run(-7, 1)});
    EXPECT_EQ(picture(runs), "2211111140") << "a run before the range starts at it";
    EXPECT_EQ(runs.Runs().size(), 4u) << "equal neighbours are merged";

    // Editing moves the styles with their characters.
    runs.Removed(1, 3);  // "22111111 40" loses bytes 1 and 2
    EXPECT_EQ(picture(runs).substr(0, 8), "21111140");
    runs.Inserted(1, 2);  // new bytes take the style before them
    EXPECT_EQ(picture(runs), "2221111140");
}

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/SupportDefs.h"

// Whether a caret movement carries the selection's far end along (Shift held,
// a mouse drag) or drops the selection.
enum class Selecting { kNo, kYes };

// The editing model of a one-line text field: UTF-8 text with a caret that
// always stands on a character boundary, and a selection from an anchor to the
// caret. Every edit works on whole characters, so a two- or three-byte
// character is never split; typing, pasting and deleting replace the selection.
class TextEditor {
public:
    TextEditor() = default;
    explicit TextEditor(std::string_view text) { SetText(text); }

    // Replaces the text and puts the caret at its end, nothing selected.
    void SetText(std::string_view text);
    // At most count characters (not bytes): whatever would go beyond is left
    // out, cut at a character boundary; a text already longer is cut now. No
    // limit by default (INT32_MAX); a negative count counts as 0.
    void SetMaxCharacters(int32 count);
    int32 MaxCharacters() const { return fMaxCharacters; }
    const std::string& Text() const { return fText; }
    int32 Caret() const { return static_cast<int32>(fCaret); }
    // Moves the caret to the character boundary at or before offset.
    void SetCaret(int32 offset, Selecting selecting = Selecting::kNo);

    // The selection as byte offsets, from <= to; from == to when nothing is.
    void GetSelection(int32* from, int32* to) const;
    bool HasSelection() const { return fAnchor != fCaret; }
    std::string SelectedText() const;
    // Selects the whole text, the caret at its end; whether anything changed.
    bool SelectAll();
    // Removes the selected text; whether there was any.
    bool DeleteSelection();

    // Inserts text at the caret and moves the caret behind it. The field holds one
    // line of valid UTF-8: line ends and tabs become blanks, other control
    // characters are dropped and malformed bytes become U+FFFD. Linear in the
    // length of the text inserted plus the text kept, so a huge paste is one pass.
    void Insert(std::string_view text);

    // Each returns whether the text, the caret or the selection changed. A move
    // without Selecting::kYes drops a selection; Left and Right then go to its
    // start and its end.
    bool Backspace();
    bool Delete();
    bool Left(Selecting selecting = Selecting::kNo);
    bool Right(Selecting selecting = Selecting::kNo);
    bool Home(Selecting selecting = Selecting::kNo);
    bool End(Selecting selecting = Selecting::kNo);

    // What Insert would insert for text.
    static std::string Clean(std::string_view text);

private:
    // The first count characters of text, or all of it.
    static std::string_view Head(std::string_view text, size_t count);

    // Moves the caret; the anchor follows unless selecting.
    bool MoveTo(size_t caret, Selecting selecting);

    std::string fText;
    size_t fCaret = 0;
    size_t fAnchor = 0;  // the selection's fixed end; fCaret when nothing is selected
    int32 fMaxCharacters = INT32_MAX;
};

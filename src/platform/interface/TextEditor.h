#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/SupportDefs.h"

// The editing model of a one-line text field: UTF-8 text with a caret that
// always stands on a character boundary. Every edit works on whole characters,
// so a two- or three-byte character is never split.
class TextEditor {
public:
    TextEditor() = default;
    explicit TextEditor(std::string_view text) { SetText(text); }

    // Replaces the text and puts the caret at its end.
    void SetText(std::string_view text);
    // At most count characters (not bytes): whatever would go beyond is left
    // out, cut at a character boundary; a text already longer is cut now. No
    // limit by default (INT32_MAX); a negative count counts as 0.
    void SetMaxCharacters(int32 count);
    int32 MaxCharacters() const { return fMaxCharacters; }
    const std::string& Text() const { return fText; }
    int32 Caret() const { return static_cast<int32>(fCaret); }
    // Moves the caret to the character boundary at or before offset.
    void SetCaret(int32 offset);

    // Inserts text at the caret and moves the caret behind it. The field holds one
    // line of valid UTF-8: line ends and tabs become blanks, other control
    // characters are dropped and malformed bytes become U+FFFD. Linear in the
    // length of the text inserted plus the text kept, so a huge paste is one pass.
    void Insert(std::string_view text);

    // Each returns whether the text or the caret changed.
    bool Backspace();
    bool Delete();
    bool Left();
    bool Right();
    bool Home();
    bool End();

    // What Insert would insert for text.
    static std::string Clean(std::string_view text);

private:
    // The first count characters of text, or all of it.
    static std::string_view Head(std::string_view text, size_t count);

    std::string fText;
    size_t fCaret = 0;
    int32 fMaxCharacters = INT32_MAX;
};

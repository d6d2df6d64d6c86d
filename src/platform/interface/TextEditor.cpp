#include "interface/TextEditor.h"

#include <algorithm>

#include "support/Utf8.h"

std::string TextEditor::Clean(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        size_t length = utf8::SequenceLength(text, offset);
        unsigned char lead = static_cast<unsigned char>(text[offset]);
        if (length == 1 && lead >= 0x80) {
            utf8::Append(out, 0xFFFD);
        } else if (lead == '\n' || lead == '\r' || lead == '\t') {
            out += ' ';
        } else if (lead < 0x20 || lead == 0x7F) {
            // Control characters have no glyph and no meaning in a name.
        } else {
            out.append(text.substr(offset, length));
        }
        offset += length;
    }
    return out;
}

std::string_view TextEditor::Head(std::string_view text, size_t count)
{
    size_t end = 0;
    for (size_t n = 0; n < count && end < text.size(); n++)
        end = utf8::Next(text, end);
    return text.substr(0, end);
}

void TextEditor::SetText(std::string_view text)
{
    fText = Clean(text);
    fText.resize(Head(fText, size_t(fMaxCharacters)).size());
    fCaret = fText.size();
}

void TextEditor::SetMaxCharacters(int32 count)
{
    fMaxCharacters = count < 0 ? 0 : count;
    size_t kept = Head(fText, size_t(fMaxCharacters)).size();
    if (kept < fText.size()) {
        fText.resize(kept);
        fCaret = std::min(fCaret, kept);
    }
}

void TextEditor::SetCaret(int32 offset)
{
    if (offset <= 0) {
        fCaret = 0;
        return;
    }
    size_t target = static_cast<size_t>(offset);
    if (target >= fText.size()) {
        fCaret = fText.size();
        return;
    }
    // The text is always valid UTF-8, so stepping back over continuation bytes
    // reaches the start of the character.
    while (target > 0 && (static_cast<unsigned char>(fText[target]) & 0xC0) == 0x80)
        target--;
    fCaret = target;
}

void TextEditor::Insert(std::string_view text)
{
    std::string clean = Clean(text);
    if (fMaxCharacters != INT32_MAX) {
        size_t have = size_t(utf8::CountChars(fText));
        size_t room = have < size_t(fMaxCharacters) ? size_t(fMaxCharacters) - have : 0;
        clean.resize(Head(clean, room).size());
    }
    fText.insert(fCaret, clean);
    fCaret += clean.size();
}

bool TextEditor::Backspace()
{
    if (fCaret == 0)
        return false;
    size_t start = utf8::Previous(fText, fCaret);
    fText.erase(start, fCaret - start);
    fCaret = start;
    return true;
}

bool TextEditor::Delete()
{
    if (fCaret >= fText.size())
        return false;
    fText.erase(fCaret, utf8::Next(fText, fCaret) - fCaret);
    return true;
}

bool TextEditor::Left()
{
    if (fCaret == 0)
        return false;
    fCaret = utf8::Previous(fText, fCaret);
    return true;
}

bool TextEditor::Right()
{
    if (fCaret >= fText.size())
        return false;
    fCaret = utf8::Next(fText, fCaret);
    return true;
}

bool TextEditor::Home()
{
    if (fCaret == 0)
        return false;
    fCaret = 0;
    return true;
}

bool TextEditor::End()
{
    if (fCaret == fText.size())
        return false;
    fCaret = fText.size();
    return true;
}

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
    fAnchor = fCaret;
}

void TextEditor::SetMaxCharacters(int32 count)
{
    fMaxCharacters = count < 0 ? 0 : count;
    size_t kept = Head(fText, size_t(fMaxCharacters)).size();
    if (kept < fText.size()) {
        fText.resize(kept);
        fCaret = std::min(fCaret, kept);
        fAnchor = std::min(fAnchor, kept);
    }
}

void TextEditor::SetCaret(int32 offset, Selecting selecting)
{
    size_t target = offset <= 0 ? 0 : std::min(static_cast<size_t>(offset), fText.size());
    // The text is always valid UTF-8, so stepping back over continuation bytes
    // reaches the start of the character.
    while (target > 0 && target < fText.size() && (static_cast<unsigned char>(fText[target]) & 0xC0) == 0x80)
        target--;
    MoveTo(target, selecting);
}

bool TextEditor::MoveTo(size_t caret, Selecting selecting)
{
    const bool changed = caret != fCaret || (selecting == Selecting::kNo && fAnchor != caret);
    fCaret = caret;
    if (selecting == Selecting::kNo)
        fAnchor = caret;
    return changed;
}

void TextEditor::GetSelection(int32* from, int32* to) const
{
    *from = static_cast<int32>(std::min(fAnchor, fCaret));
    *to = static_cast<int32>(std::max(fAnchor, fCaret));
}

std::string TextEditor::SelectedText() const
{
    const size_t from = std::min(fAnchor, fCaret);
    return fText.substr(from, std::max(fAnchor, fCaret) - from);
}

bool TextEditor::SelectAll()
{
    const bool changed = fAnchor != 0 || fCaret != fText.size();
    fAnchor = 0;
    fCaret = fText.size();
    return changed;
}

bool TextEditor::DeleteSelection()
{
    if (!HasSelection())
        return false;
    const size_t from = std::min(fAnchor, fCaret);
    fText.erase(from, std::max(fAnchor, fCaret) - from);
    fCaret = fAnchor = from;
    return true;
}

void TextEditor::Insert(std::string_view text)
{
    std::string clean = Clean(text);
    DeleteSelection();
    if (fMaxCharacters != INT32_MAX) {
        size_t have = size_t(utf8::CountChars(fText));
        size_t room = have < size_t(fMaxCharacters) ? size_t(fMaxCharacters) - have : 0;
        clean.resize(Head(clean, room).size());
    }
    fText.insert(fCaret, clean);
    fCaret += clean.size();
    fAnchor = fCaret;
}

bool TextEditor::Backspace()
{
    if (DeleteSelection())
        return true;
    if (fCaret == 0)
        return false;
    size_t start = utf8::Previous(fText, fCaret);
    fText.erase(start, fCaret - start);
    fCaret = fAnchor = start;
    return true;
}

bool TextEditor::Delete()
{
    if (DeleteSelection())
        return true;
    if (fCaret >= fText.size())
        return false;
    fText.erase(fCaret, utf8::Next(fText, fCaret) - fCaret);
    return true;
}

bool TextEditor::Left(Selecting selecting)
{
    if (selecting == Selecting::kNo && HasSelection())
        return MoveTo(std::min(fAnchor, fCaret), selecting);
    return MoveTo(fCaret == 0 ? 0 : utf8::Previous(fText, fCaret), selecting);
}

bool TextEditor::Right(Selecting selecting)
{
    if (selecting == Selecting::kNo && HasSelection())
        return MoveTo(std::max(fAnchor, fCaret), selecting);
    return MoveTo(fCaret >= fText.size() ? fText.size() : utf8::Next(fText, fCaret), selecting);
}

bool TextEditor::Home(Selecting selecting)
{
    return MoveTo(0, selecting);
}

bool TextEditor::End(Selecting selecting)
{
    return MoveTo(fText.size(), selecting);
}

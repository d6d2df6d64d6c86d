#include "display/wayland/WaylandKeys.h"

#include "app/Message.h"
#include "display/InputMessages.h"
#include "support/KeyCodes.h"
#include "support/Utf8.h"

namespace wayland {

namespace {

// xkbcommon's keysyms (xkbcommon-keysyms.h) this file needs.
enum : uint32_t {
    kBackSpace = 0xff08,
    kTab = 0xff09,
    kReturn = 0xff0d,
    kEscape = 0xff1b,
    kHome = 0xff50,
    kLeft = 0xff51,
    kUp = 0xff52,
    kRight = 0xff53,
    kDown = 0xff54,
    kPageUp = 0xff55,
    kPageDown = 0xff56,
    kEnd = 0xff57,
    kInsert = 0xff63,
    kKeypadEnter = 0xff8d,
    kKeypadHome = 0xff95,
    kKeypadLeft = 0xff96,
    kKeypadUp = 0xff97,
    kKeypadRight = 0xff98,
    kKeypadDown = 0xff99,
    kKeypadPageUp = 0xff9a,
    kKeypadPageDown = 0xff9b,
    kKeypadEnd = 0xff9c,
    kKeypadInsert = 0xff9e,
    kKeypadDelete = 0xff9f,
    kF1 = 0xffbe,
    kF12 = 0xffc9,
    kDelete = 0xffff,
    kLeftTab = 0xfe20,  // Shift+Tab
};

// The byte of a key that has no character of its own, or 0.
uint8 KeyByte(uint32_t keysym)
{
    switch (keysym) {
        case kReturn:
        case kKeypadEnter:
            return B_ENTER;
        case kEscape:
            return B_ESCAPE;
        case kTab:
        case kLeftTab:
            return B_TAB;
        case kBackSpace:
            return B_BACKSPACE;
        case kDelete:
        case kKeypadDelete:
            return B_DELETE;
        case kLeft:
        case kKeypadLeft:
            return B_LEFT_ARROW;
        case kRight:
        case kKeypadRight:
            return B_RIGHT_ARROW;
        case kUp:
        case kKeypadUp:
            return B_UP_ARROW;
        case kDown:
        case kKeypadDown:
            return B_DOWN_ARROW;
        case kHome:
        case kKeypadHome:
            return B_HOME;
        case kEnd:
        case kKeypadEnd:
            return B_END;
        case kPageUp:
        case kKeypadPageUp:
            return B_PAGE_UP;
        case kPageDown:
        case kKeypadPageDown:
            return B_PAGE_DOWN;
        case kInsert:
        case kKeypadInsert:
            return B_INSERT;
        default:
            return 0;
    }
}

int32 Lower(int32 byte)
{
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

// Latin-1 keysyms are their code points; the printable ASCII ones are what a
// shortcut is made of.
bool IsAsciiGraphic(uint32_t keysym)
{
    return keysym > ' ' && keysym < 0x7f;
}

// One entry per character of text; control characters (C0, DEL and C1) and
// malformed bytes type nothing. raw_char is base where the key is known, else
// the character's own byte where it is ASCII.
std::vector<KeyFields> Typed(std::string_view text, uint32 modifiers, int32 base)
{
    std::vector<KeyFields> typed;
    for (size_t offset = 0; offset < text.size();) {
        size_t length = utf8::SequenceLength(text, offset);
        std::string character(text.substr(offset, length));
        offset += length;
        if (!utf8::IsValid(character) || uint8(character[0]) < ' ' || uint8(character[0]) == 0x7f)
            continue;
        if (uint8(character[0]) == 0xc2 && uint8(character[1]) < 0xa0)
            continue;
        KeyFields each;
        each.modifiers = modifiers;
        each.bytes = character;
        each.rawChar = base != 0 ? base : uint8(character[0]) < 0x80 ? Lower(uint8(character[0])) : 0;
        typed.push_back(std::move(each));
    }
    return typed;
}

}  // namespace

uint32 KeyModifiers(const KeyPress& press)
{
    uint32 modifiers = 0;
    if (press.shift)
        modifiers |= B_SHIFT_KEY;
    if (press.control)
        modifiers |= B_COMMAND_KEY;
    if (press.alt)
        modifiers |= B_OPTION_KEY;
    if (press.capsLock)
        modifiers |= B_CAPS_LOCK;
    return modifiers;
}

std::vector<KeyFields> KeyMessages(const KeyPress& press)
{
    KeyFields fields;
    fields.modifiers = KeyModifiers(press);
    if (press.keysym >= kF1 && press.keysym <= kF12) {
        fields.bytes = std::string(1, char(B_FUNCTION_KEY));
        fields.functionKey = B_F1_KEY + int32(press.keysym - kF1);
        fields.rawChar = B_FUNCTION_KEY;
        return {fields};
    }
    if (uint8 byte = KeyByte(press.keysym); byte != 0) {
        fields.bytes = std::string(1, char(byte));
        fields.rawChar = byte;
        return {fields};
    }
    // Ctrl + key is a shortcut, named by the key's unshifted character, as
    // Ctrl+Shift+Z is Ctrl+z with Shift. Ctrl+Alt is AltGr on some layouts,
    // which types.
    if (press.control && !press.alt && IsAsciiGraphic(press.baseKeysym)) {
        fields.bytes = std::string(1, char(press.baseKeysym));
        fields.rawChar = Lower(int32(press.baseKeysym));
        return {fields};
    }
    const int32 base = IsAsciiGraphic(press.baseKeysym) || press.baseKeysym == ' ' ? Lower(int32(press.baseKeysym)) : 0;
    return Typed(press.text, fields.modifiers, base);
}

std::vector<KeyFields> CommittedText(std::string_view text, uint32 modifiers)
{
    return Typed(text, modifiers & ~(B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY), 0);
}

BMessage KeyMessage(const KeyFields& fields, int32 repeat)
{
    if (fields.functionKey != 0)
        return FunctionKeyMessage(fields.functionKey, fields.modifiers, repeat);
    return KeyDownMessage(fields.bytes.c_str(), fields.modifiers, repeat, fields.rawChar);
}

}  // namespace wayland

#pragma once

// What a key press on the Wayland keyboard, or an input method's text, becomes:
// the fields of the B_KEY_DOWN messages of Display.h, from xkbcommon's reading
// of the key. Pure,
// without xkbcommon itself (keysyms are plain numbers here), so a table of
// cases can test it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Message.h"
#include "support/SupportDefs.h"

namespace wayland {

struct KeyPress {
    // The key's symbol under the modifiers held, and at its first level (the
    // unshifted one of the layout in use), both as xkbcommon names them.
    uint32_t keysym = 0;
    uint32_t baseKeysym = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool capsLock = false;
    // The UTF-8 the key types (xkbcommon's, or the compose sequence's).
    std::string_view text;
};

struct KeyFields {
    std::string bytes;
    uint32 modifiers = 0;
    int32 rawChar = 0;
    // B_F1_KEY to B_F12_KEY for a function key, else 0.
    int32 functionKey = 0;
};

// B_SHIFT_KEY, B_COMMAND_KEY (Ctrl), B_OPTION_KEY (Alt), B_CAPS_LOCK.
uint32 KeyModifiers(const KeyPress& press);

// One entry per message: a control byte (B_ENTER, the arrows, ...), a
// function key, a Ctrl shortcut (the key's unshifted character with
// B_COMMAND_KEY), or each character the key types. Empty when it types
// nothing (a lone modifier, a control character).
std::vector<KeyFields> KeyMessages(const KeyPress& press);

// What an input method's commit string (zwp_text_input_v3) types: one entry
// per character, as KeyMessages makes them from a key's text, control
// characters and malformed bytes dropped. The text is typed, never a
// shortcut, so Ctrl and Alt held meanwhile stay out of its modifiers.
std::vector<KeyFields> CommittedText(std::string_view text, uint32 modifiers);

// The B_KEY_DOWN of one entry, the n-th repeat of its key (0 for the press),
// built as every display builds it (InputMessages.h).
BMessage KeyMessage(const KeyFields& fields, int32 repeat);

}  // namespace wayland

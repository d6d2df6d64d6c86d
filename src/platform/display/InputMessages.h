#pragma once

#include "app/Message.h"
#include "support/Point.h"
#include "support/SupportDefs.h"

// The input messages every display posts to its windows, built in one place so
// that they all keep Display.h's contract alike.

// B_KEY_DOWN for one character or one control byte (B_ENTER, B_LEFT_ARROW, a
// Ctrl shortcut's letter): "bytes", "modifiers", "raw_char" and "be:key_repeat"
// (0 for the press itself, n for the n-th auto-repeat). raw_char is the key's own
// byte when the display knows it (rawChar >= 0), else the first byte of bytes;
// either way A to Z are lowered.
BMessage KeyDownMessage(const char* bytes, uint32 modifiers, int32 repeat = 0, int32 rawChar = -1);

// B_KEY_DOWN for a function key, key one of B_F1_KEY to B_F12_KEY: the byte
// B_FUNCTION_KEY, which is also its raw_char, with "key".
BMessage FunctionKeyMessage(int32 key, uint32 modifiers, int32 repeat = 0);

// B_MOUSE_DOWN, B_MOUSE_UP or B_MOUSE_MOVED at where (window coordinates) with
// "buttons" and "modifiers"; a B_MOUSE_DOWN also carries "clicks".
BMessage MouseMessage(uint32 what, BPoint where, uint32 buttons, uint32 modifiers, int32 clicks = 1);

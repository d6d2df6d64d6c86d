#include "display/InputMessages.h"

#include "support/KeyCodes.h"

namespace {

int32 Lowered(int32 raw)
{
    return raw >= 'A' && raw <= 'Z' ? raw - 'A' + 'a' : raw;
}

}  // namespace

BMessage KeyDownMessage(const char* bytes, uint32 modifiers, int32 repeat, int32 rawChar)
{
    if (bytes == nullptr)
        bytes = "";
    BMessage message(B_KEY_DOWN);
    message.AddString("bytes", bytes);
    message.AddInt32("modifiers", int32(modifiers));
    message.AddInt32("raw_char", Lowered(rawChar >= 0 ? rawChar : int32(uint8(bytes[0]))));
    message.AddInt32("be:key_repeat", repeat);
    return message;
}

BMessage FunctionKeyMessage(int32 key, uint32 modifiers, int32 repeat)
{
    const char bytes[] = {char(B_FUNCTION_KEY), '\0'};
    BMessage message = KeyDownMessage(bytes, modifiers, repeat);
    message.AddInt32("key", key);
    return message;
}

BMessage MouseMessage(uint32 what, BPoint where, uint32 buttons, uint32 modifiers, int32 clicks)
{
    BMessage message(what);
    message.AddPoint("where", where);
    message.AddInt32("buttons", int32(buttons));
    message.AddInt32("modifiers", int32(modifiers));
    if (what == B_MOUSE_DOWN)
        message.AddInt32("clicks", clicks);
    return message;
}

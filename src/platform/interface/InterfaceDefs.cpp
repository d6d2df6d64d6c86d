#include "interface/InterfaceDefs.h"

#include <atomic>
#include <cmath>

#include "app/Message.h"

rgb_color ui_color(color_which which)
{
    switch (which) {
        case B_PANEL_BACKGROUND_COLOR:
        case B_MENU_BACKGROUND_COLOR:
            return rgb_color{216, 216, 216, 255};
        case B_WINDOW_TAB_COLOR:
            return rgb_color{255, 203, 0, 255};
        case B_KEYBOARD_NAVIGATION_COLOR:
            return rgb_color{0, 0, 229, 255};
        case B_DESKTOP_COLOR:
            return rgb_color{51, 102, 152, 255};
        case B_MENU_SELECTED_BACKGROUND_COLOR:
            return rgb_color{152, 152, 152, 255};
        case B_MENU_ITEM_TEXT_COLOR:
        case B_MENU_SELECTED_ITEM_TEXT_COLOR:
        case B_MENU_SELECTED_BORDER_COLOR:
        case B_PANEL_TEXT_COLOR:
        case B_DOCUMENT_TEXT_COLOR:
        case B_CONTROL_TEXT_COLOR:
        case B_NAVIGATION_PULSE_COLOR:
        case B_SHADOW_COLOR:
            return rgb_color{0, 0, 0, 255};
        case B_DOCUMENT_BACKGROUND_COLOR:
        case B_SHINE_COLOR:
            return rgb_color{255, 255, 255, 255};
        case B_CONTROL_BACKGROUND_COLOR:
            return rgb_color{245, 245, 245, 255};
        case B_CONTROL_BORDER_COLOR:
            return rgb_color{96, 96, 96, 255};
        case B_CONTROL_HIGHLIGHT_COLOR:
            return rgb_color{102, 152, 203, 255};
    }
    return rgb_color{216, 216, 216, 255};
}

rgb_color tint_color(rgb_color color, float tint)
{
    if (std::isnan(tint))
        return color;
    if (tint < 0)
        tint = 0;
    if (tint > 2)
        tint = 2;
    auto channel = [tint](uint8 value) -> uint8 {
        float result = tint < 1 ? value + (255 - value) * (1 - tint) : value * (2 - tint);
        long rounded = std::lround(result);
        return uint8(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
    };
    return rgb_color{channel(color.red), channel(color.green), channel(color.blue), color.alpha};
}

bool IsKeyRepeat(const BMessage* message)
{
    int32 repeat = 0;
    return message != nullptr && message->what == B_KEY_DOWN && message->FindInt32("be:key_repeat", &repeat) == B_OK
        && repeat > 0;
}

namespace {

std::atomic<bigtime_t> sClickSpeed{500000};

}  // namespace

status_t get_click_speed(bigtime_t* speed)
{
    if (speed == nullptr)
        return B_BAD_VALUE;
    *speed = sClickSpeed.load();
    return B_OK;
}

status_t set_click_speed(bigtime_t speed)
{
    if (speed < 0)
        return B_BAD_VALUE;
    sClickSpeed.store(speed);
    return B_OK;
}

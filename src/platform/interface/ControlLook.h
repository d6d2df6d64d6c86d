#pragma once

#include <cmath>

#include "interface/Font.h"
#include "interface/View.h"
#include "support/GraphicsDefs.h"
#include "support/Rect.h"

// The colours and small drawing steps that give the controls their classic grey
// look. Shared by the controls only.
namespace look {

inline constexpr rgb_color kPanel{216, 216, 216, 255};
inline constexpr rgb_color kLight{255, 255, 255, 255};
inline constexpr rgb_color kLightFace{232, 232, 232, 255};
inline constexpr rgb_color kShadow{152, 152, 152, 255};
inline constexpr rgb_color kDarkShadow{108, 108, 108, 255};
inline constexpr rgb_color kFrame{80, 80, 80, 255};
inline constexpr rgb_color kText{0, 0, 0, 255};
inline constexpr rgb_color kDisabledText{144, 144, 144, 255};
inline constexpr rgb_color kMenu{219, 219, 219, 255};
inline constexpr rgb_color kMenuSelected{168, 168, 168, 255};
inline constexpr rgb_color kFieldBackground{255, 255, 255, 255};
inline constexpr rgb_color kFocus{0, 0, 229, 255};
// Behind selected text: the focus colour made light, so black text stays legible.
inline constexpr rgb_color kSelection{178, 178, 247, 255};

// Top and left edges in one colour, bottom and right in another.
inline void StrokeBevel(BView* view, BRect rect, rgb_color topLeft, rgb_color bottomRight)
{
    view->SetHighColor(topLeft);
    view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
    view->StrokeLine(rect.LeftTop(), rect.RightTop());
    view->SetHighColor(bottomRight);
    view->StrokeLine(BPoint(rect.left + 1, rect.bottom), rect.RightBottom());
    view->StrokeLine(rect.RightBottom(), BPoint(rect.right, rect.top + 1));
}

inline float LineHeight(const BFont& font)
{
    font_height height{};
    font.GetHeight(&height);
    return std::ceil(height.ascent) + std::ceil(height.descent);
}

// The baseline that centres one line of font vertically in rect.
inline float CenteredBaseline(const BFont& font, BRect rect)
{
    font_height height{};
    font.GetHeight(&height);
    float ascent = std::ceil(height.ascent);
    float descent = std::ceil(height.descent);
    float free = rect.Height() + 1 - (ascent + descent);
    return rect.top + std::floor(free / 2) + ascent;
}

// A view takes the colour of the panel it sits on, as the platform's controls do.
inline void AdoptParentColor(BView* view)
{
    rgb_color color = kPanel;
    if (view->Parent() != nullptr && view->Parent()->ViewColor().alpha != 0)
        color = view->Parent()->ViewColor();
    view->SetViewColor(color);
    view->SetLowColor(color);
}

}  // namespace look

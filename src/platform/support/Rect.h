#pragma once

#include <cmath>
#include <cstdint>

#include "support/Point.h"

// A rectangle includes both of its edges: (0, 0)-(21, 21) covers 22 x 22 pixels,
// while Width() is 21. Integer coordinates name pixels.
class BRect {
public:
    float left = 0;
    float top = 0;
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float left, float top, float right, float bottom)
        : left(left),
          top(top),
          right(right),
          bottom(bottom)
    {
    }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x),
          top(leftTop.y),
          right(rightBottom.x),
          bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
    constexpr BPoint RightTop() const { return BPoint(right, top); }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    int32_t IntegerWidth() const { return static_cast<int32_t>(std::ceil(right - left)); }
    int32_t IntegerHeight() const { return static_cast<int32_t>(std::ceil(bottom - top)); }

    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    BRect& InsetBy(float dx, float dy)
    {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
        return *this;
    }
    BRect& OffsetBy(float dx, float dy)
    {
        left += dx;
        top += dy;
        right += dx;
        bottom += dy;
        return *this;
    }
    BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
    BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    BRect& OffsetTo(BPoint point) { return OffsetTo(point.x, point.y); }

    BRect InsetByCopy(float dx, float dy) const
    {
        BRect copy = *this;
        return copy.InsetBy(dx, dy);
    }
    BRect OffsetByCopy(float dx, float dy) const
    {
        BRect copy = *this;
        return copy.OffsetBy(dx, dy);
    }
    BRect OffsetByCopy(BPoint delta) const { return OffsetByCopy(delta.x, delta.y); }
    BRect OffsetToCopy(float x, float y) const
    {
        BRect copy = *this;
        return copy.OffsetTo(x, y);
    }
    BRect OffsetToCopy(BPoint point) const { return OffsetToCopy(point.x, point.y); }

    constexpr bool Contains(BPoint point) const
    {
        return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
    }
    constexpr bool Contains(const BRect& other) const
    {
        return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
    constexpr bool Intersects(const BRect& other) const
    {
        return IsValid() && other.IsValid() && other.left <= right && other.right >= left && other.top <= bottom
            && other.bottom >= top;
    }

    // Intersection; invalid when the two do not meet.
    constexpr BRect operator&(const BRect& other) const
    {
        return BRect(left > other.left ? left : other.left,
                     top > other.top ? top : other.top,
                     right < other.right ? right : other.right,
                     bottom < other.bottom ? bottom : other.bottom);
    }
    // Smallest rectangle holding both; an invalid operand does not count.
    constexpr BRect operator|(const BRect& other) const
    {
        if (!IsValid())
            return other;
        if (!other.IsValid())
            return *this;
        return BRect(left < other.left ? left : other.left,
                     top < other.top ? top : other.top,
                     right > other.right ? right : other.right,
                     bottom > other.bottom ? bottom : other.bottom);
    }

    constexpr bool operator==(const BRect& other) const = default;
};

#pragma once

// The inside of a BMessage field, shared by Message.cpp and MessageFormat.cpp.

#include <memory>
#include <string>
#include <vector>

#include "app/Message.h"

// One fixed-size value: int32 and bool use i, float uses x, a point x and y.
struct BMessage::Scalar {
    int32 i = 0;
    float x = 0;
    float y = 0;

    static Scalar Int32(int32 value) { Scalar s; s.i = value; return s; }
    static Scalar Float(float value) { Scalar s; s.x = value; return s; }
    static Scalar Point(BPoint value) { Scalar s; s.x = value.x; s.y = value.y; return s; }
};

struct BMessage::Field {
    std::string name;
    uint32 type;
    std::vector<Scalar> scalars;
    // Strings are immutable and shared between copies of a message, so a
    // pointer from FindString survives later Adds and a copy costs no string
    // copies.
    std::vector<std::shared_ptr<const std::string>> strings;

    int32 Count() const
    {
        return static_cast<int32>(type == B_STRING_TYPE ? strings.size() : scalars.size());
    }
};

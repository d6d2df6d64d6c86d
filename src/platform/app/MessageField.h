#pragma once

// The inside of a BMessage field, shared by Message.cpp and MessageFormat.cpp.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Message.h"

// One fixed-size value: int32 and bool use i, float uses x, a point x and y.
struct BMessage::Scalar {
    int32 i = 0;
    float x = 0;
    float y = 0;

    static Scalar Int32(int32 value)
    {
        Scalar s;
        s.i = value;
        return s;
    }
    static Scalar Float(float value)
    {
        Scalar s;
        s.x = value;
        return s;
    }
    static Scalar Point(BPoint value)
    {
        Scalar s;
        s.x = value.x;
        s.y = value.y;
        return s;
    }

    void Read(int32* value) const { *value = i; }
    void Read(float* value) const { *value = x; }
    void Read(bool* value) const { *value = i != 0; }
    void Read(BPoint* value) const { *value = BPoint(x, y); }
};

// Values of one field. Nearly every field holds one value, which lives in
// the field itself; only further values cost an allocation.
template <typename T> class InlineList {
public:
    size_t size() const { return fSize; }
    T& operator[](size_t index) { return index == 0 ? fFirst : fRest[index - 1]; }
    const T& operator[](size_t index) const { return index == 0 ? fFirst : fRest[index - 1]; }

    void push_back(T value)
    {
        if (fSize == 0)
            fFirst = std::move(value);
        else
            fRest.push_back(std::move(value));
        fSize++;
    }
    void reserve(size_t count)
    {
        if (count > 1)
            fRest.reserve(count - 1);
    }

    template <typename List, typename Value> class Iterator {
    public:
        Iterator(List* list, size_t index) : fList(list), fIndex(index) {}
        Value& operator*() const { return (*fList)[fIndex]; }
        Iterator& operator++()
        {
            fIndex++;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return fIndex != other.fIndex; }

    private:
        List* fList;
        size_t fIndex;
    };

    Iterator<InlineList, T> begin() { return {this, 0}; }
    Iterator<InlineList, T> end() { return {this, fSize}; }
    Iterator<const InlineList, const T> begin() const { return {this, 0}; }
    Iterator<const InlineList, const T> end() const { return {this, fSize}; }

private:
    T fFirst{};
    std::vector<T> fRest;
    size_t fSize = 0;
};

struct BMessage::Field {
    std::string name;
    uint32 type;
    InlineList<Scalar> scalars;
    // Strings are immutable and shared between copies of a message, so a
    // pointer from FindString survives later Adds and a copy costs no string
    // copies.
    InlineList<std::shared_ptr<const std::string>> strings;

    int32 Count() const { return static_cast<int32>(type == B_STRING_TYPE ? strings.size() : scalars.size()); }
};

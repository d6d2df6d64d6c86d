#pragma once

#include <string>

#include "support/SupportDefs.h"

// A file system path, kept as given: nothing is normalised or resolved.
class BPath {
public:
    BPath() = default;
    explicit BPath(const char* path, const char* leaf = nullptr);

    status_t SetTo(const char* path, const char* leaf = nullptr);
    // Adds a relative path behind a slash; an absolute one is refused.
    status_t Append(const char* path);
    void Unset();

    status_t InitCheck() const { return fStatus; }
    // Null while the path is unset.
    const char* Path() const;
    // The last component, or null while unset.
    const char* Leaf() const;
    // Everything before the last component ("/" for a top-level entry).
    status_t GetParent(BPath* parent) const;

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};

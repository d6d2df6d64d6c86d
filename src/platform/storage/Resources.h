#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

// The resources of the running executable (icons, signature, file type,
// version), read in place from the section that ruxel_add_resources links in,
// or a packed index held elsewhere, such as a section read from a file.
// Nothing is copied: the pointers handed out live as long as the bytes do,
// which for the executable's own section is the whole run.
class BResources {
public:
    // The executable's own resources; B_ENTRY_NOT_FOUND when it carries none.
    BResources();
    // A packed index at data; the bytes must outlive the object.
    BResources(const void* data, size_t length);

    // B_OK, B_ENTRY_NOT_FOUND (no resources) or B_BAD_DATA (a damaged index,
    // which then reads as empty).
    status_t InitCheck() const { return fInitStatus; }

    int32 CountResources() const { return fCount; }
    // Any out pointer may be null. False for an index outside 0 to count - 1.
    bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound, const char** nameFound,
                         size_t* lengthFound) const;
    bool HasResource(type_code type, int32 id) const;

    // The bytes of a resource and their number, or null (and *outSize 0) when
    // there is none. The data start on an 8-byte boundary.
    const void* LoadResource(type_code type, int32 id, size_t* outSize) const;
    const void* LoadResource(type_code type, const char* name, size_t* outSize) const;

private:
    struct Entry {
        type_code type;
        int32 id;
        const char* name;
        const uint8* data;
        size_t length;
    };

    void SetTo(const uint8* data, size_t length);
    bool EntryAt(int32 index, Entry* entry) const;

    const uint8* fData = nullptr;
    size_t fLength = 0;
    int32 fCount = 0;
    status_t fInitStatus = B_NO_INIT;
};

#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/Point.h"
#include "support/String.h"
#include "support/SupportDefs.h"

class BFile;
class BHandler;
class BLooper;

// Codes the toolkit itself sends; the values are the platform's.
enum : uint32 {
    B_QUIT_REQUESTED = '_QRQ',
    B_ABOUT_REQUESTED = '_ABR',
    B_READY_TO_RUN = '_RTR',
    B_KEY_DOWN = '_KYD',
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_WINDOW_ACTIVATED = '_ACT',
};

// A code plus named, typed fields. Each field holds values of one type;
// Add appends a value, Replace changes the value at an index.
class BMessage {
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage(BMessage&& other) noexcept;
    BMessage& operator=(const BMessage& other);
    BMessage& operator=(BMessage&& other) noexcept;
    virtual ~BMessage();

    status_t AddInt32(const char* name, int32 value);
    status_t AddFloat(const char* name, float value);
    status_t AddBool(const char* name, bool value);
    status_t AddString(const char* name, const char* value);
    status_t AddString(const char* name, const BString& value);
    status_t AddPoint(const char* name, BPoint value);

    // Fail with B_NAME_NOT_FOUND on a missing field, B_BAD_TYPE on a field of
    // another type, B_BAD_VALUE on an index beyond its values.
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    // The pointer stays valid while the field is neither replaced nor removed.
    status_t FindString(const char* name, const char** value) const;
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindString(const char* name, BString* value) const;
    status_t FindString(const char* name, int32 index, BString* value) const;
    status_t FindPoint(const char* name, BPoint* value) const;
    status_t FindPoint(const char* name, int32 index, BPoint* value) const;

    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasFloat(const char* name, int32 index = 0) const;
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasString(const char* name, int32 index = 0) const;
    bool HasPoint(const char* name, int32 index = 0) const;

    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceString(const char* name, const char* value);
    status_t ReplaceString(const char* name, int32 index, const char* value);
    status_t ReplacePoint(const char* name, BPoint value);

    status_t RemoveName(const char* name);
    status_t MakeEmpty();
    int32 CountNames() const;
    bool IsEmpty() const;

    // The byte format is described in docs/message-format.md. A record is at
    // most this long: a longer message does not flatten, a longer one read is
    // refused.
    static constexpr size_t kMaximumFlattenedSize = 1 << 20;
    ssize_t FlattenedSize() const;
    status_t Flatten(std::vector<char>* buffer) const;
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(BFile* file) const;
    // Reads one whole record from the start; bytes behind it are ignored. Any
    // fault gives B_BAD_DATA and leaves the message empty.
    status_t Unflatten(const char* buffer, size_t size);
    status_t Unflatten(BFile* file);

private:
    struct Scalar;
    struct Field;
    class NameSet;

    Field* FindField(const char* name);
    const Field* FindField(const char* name) const;
    status_t FieldForAdd(const char* name, uint32 type, Field** result);
    status_t FieldAt(const char* name, uint32 type, int32 index, const Field** result) const;
    bool HasField(const char* name, uint32 type, int32 index) const;
    status_t AddScalar(const char* name, uint32 type, const Scalar& value);
    // Reads the value at index into the caller's type (Scalar::Read).
    template <typename Value> status_t FindScalar(const char* name, uint32 type, int32 index, Value* value) const;
    status_t ReplaceScalar(const char* name, uint32 type, int32 index, const Scalar& value);

    // Null while the message has never held a field, so a bare code costs no
    // allocation.
    std::vector<Field>* fFields;
};

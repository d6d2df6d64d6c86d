#include "app/Message.h"

#include <cstring>
#include <memory>
#include <utility>

#include "app/MessageField.h"

namespace {

bool ValidName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}

}  // namespace

BMessage::BMessage() : fFields(nullptr)
{
}

BMessage::BMessage(uint32 what) : what(what), fFields(nullptr)
{
}

BMessage::BMessage(const BMessage& other)
    : what(other.what),
      fFields(other.fFields != nullptr && !other.fFields->empty() ? new std::vector<Field>(*other.fFields) : nullptr)
{
}

BMessage::BMessage(BMessage&& other) noexcept : what(other.what), fFields(other.fFields)
{
    other.fFields = nullptr;
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this == &other)
        return *this;
    what = other.what;
    if (other.fFields == nullptr || other.fFields->empty()) {
        delete fFields;
        fFields = nullptr;
    } else if (fFields != nullptr) {
        *fFields = *other.fFields;
    } else {
        fFields = new std::vector<Field>(*other.fFields);
    }
    return *this;
}

BMessage& BMessage::operator=(BMessage&& other) noexcept
{
    if (this != &other) {
        what = other.what;
        delete fFields;
        fFields = other.fFields;
        other.fFields = nullptr;
    }
    return *this;
}

BMessage::~BMessage()
{
    delete fFields;
}

BMessage::Field* BMessage::FindField(const char* name)
{
    if (fFields == nullptr)
        return nullptr;
    size_t length = strlen(name);
    for (Field& field : *fFields) {
        if (field.name.size() == length && memcmp(field.name.data(), name, length) == 0)
            return &field;
    }
    return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
    return const_cast<BMessage*>(this)->FindField(name);
}

// Finds the field for an Add, creating it when missing; a field of another
// type keeps its values and refuses the new one.
status_t BMessage::FieldForAdd(const char* name, uint32 type, Field** result)
{
    if (!ValidName(name))
        return B_BAD_VALUE;
    if (Field* field = FindField(name)) {
        if (field->type != type)
            return B_BAD_TYPE;
        *result = field;
        return B_OK;
    }
    if (fFields == nullptr)
        fFields = new std::vector<Field>();
    fFields->push_back(Field{std::string(name), type, {}, {}});
    *result = &fFields->back();
    return B_OK;
}

status_t BMessage::FieldAt(const char* name, uint32 type, int32 index, const Field** result) const
{
    if (!ValidName(name))
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->Count())
        return B_BAD_VALUE;
    *result = field;
    return B_OK;
}

status_t BMessage::AddScalar(const char* name, uint32 type, const Scalar& value)
{
    Field* field = nullptr;
    status_t status = FieldForAdd(name, type, &field);
    if (status != B_OK)
        return status;
    field->scalars.push_back(value);
    return B_OK;
}

// A null pointer is refused before the field is looked up, as FindString does.
template <typename Value> status_t BMessage::FindScalar(const char* name, uint32 type, int32 index, Value* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const Field* field = nullptr;
    status_t status = FieldAt(name, type, index, &field);
    if (status != B_OK)
        return status;
    field->scalars[index].Read(value);
    return B_OK;
}

status_t BMessage::ReplaceScalar(const char* name, uint32 type, int32 index, const Scalar& value)
{
    const Field* field = nullptr;
    status_t status = FieldAt(name, type, index, &field);
    if (status != B_OK)
        return status;
    const_cast<Field*>(field)->scalars[index] = value;
    return B_OK;
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddScalar(name, B_INT32_TYPE, Scalar::Int32(value));
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return AddScalar(name, B_FLOAT_TYPE, Scalar::Float(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
    return AddScalar(name, B_BOOL_TYPE, Scalar::Int32(value ? 1 : 0));
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
    return AddScalar(name, B_POINT_TYPE, Scalar::Point(value));
}

status_t BMessage::AddString(const char* name, const char* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    Field* field = nullptr;
    status_t status = FieldForAdd(name, B_STRING_TYPE, &field);
    if (status != B_OK)
        return status;
    field->strings.push_back(std::make_shared<const std::string>(value));
    return B_OK;
}

status_t BMessage::AddString(const char* name, const BString& value)
{
    return AddString(name, value.String());
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return FindScalar(name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    return FindScalar(name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    return FindScalar(name, B_BOOL_TYPE, index, value);
}

status_t BMessage::FindPoint(const char* name, BPoint* value) const
{
    return FindPoint(name, 0, value);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* value) const
{
    return FindScalar(name, B_POINT_TYPE, index, value);
}

status_t BMessage::FindString(const char* name, const char** value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const Field* field = nullptr;
    status_t status = FieldAt(name, B_STRING_TYPE, index, &field);
    if (status == B_OK)
        *value = field->strings[index]->c_str();
    return status;
}

status_t BMessage::FindString(const char* name, BString* value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, BString* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const char* text = nullptr;
    status_t status = FindString(name, index, &text);
    if (status == B_OK)
        value->SetTo(text);
    return status;
}

bool BMessage::HasField(const char* name, uint32 type, int32 index) const
{
    const Field* field = nullptr;
    return FieldAt(name, type, index, &field) == B_OK;
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
    return HasField(name, B_INT32_TYPE, index);
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
    return HasField(name, B_FLOAT_TYPE, index);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
    return HasField(name, B_BOOL_TYPE, index);
}

bool BMessage::HasString(const char* name, int32 index) const
{
    return HasField(name, B_STRING_TYPE, index);
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
    return HasField(name, B_POINT_TYPE, index);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return ReplaceScalar(name, B_INT32_TYPE, index, Scalar::Int32(value));
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceFloat(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return ReplaceScalar(name, B_FLOAT_TYPE, index, Scalar::Float(value));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceScalar(name, B_BOOL_TYPE, 0, Scalar::Int32(value ? 1 : 0));
}

status_t BMessage::ReplacePoint(const char* name, BPoint value)
{
    return ReplaceScalar(name, B_POINT_TYPE, 0, Scalar::Point(value));
}

status_t BMessage::ReplaceString(const char* name, const char* value)
{
    return ReplaceString(name, 0, value);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const Field* field = nullptr;
    status_t status = FieldAt(name, B_STRING_TYPE, index, &field);
    if (status != B_OK)
        return status;
    // A fresh string, never an edit in place: copies of this message share
    // the old one and may be read by another thread.
    const_cast<Field*>(field)->strings[index] = std::make_shared<const std::string>(value);
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (!ValidName(name))
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    fFields->erase(fFields->begin() + (field - fFields->data()));
    return B_OK;
}

status_t BMessage::MakeEmpty()
{
    if (fFields != nullptr)
        fFields->clear();
    return B_OK;
}

int32 BMessage::CountNames() const
{
    return fFields == nullptr ? 0 : static_cast<int32>(fFields->size());
}

bool BMessage::IsEmpty() const
{
    return CountNames() == 0;
}

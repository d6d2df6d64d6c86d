#include "storage/Path.h"

#include <cstring>

BPath::BPath(const char* path, const char* leaf)
{
    SetTo(path, leaf);
}

status_t BPath::SetTo(const char* path, const char* leaf)
{
    Unset();
    if (path == nullptr || path[0] == '\0') {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    fPath = path;
    fStatus = B_OK;
    if (leaf != nullptr) {
        status_t status = Append(leaf);
        if (status != B_OK) {
            Unset();
            fStatus = status;
        }
    }
    return fStatus;
}

status_t BPath::Append(const char* path)
{
    if (fStatus != B_OK)
        return B_NO_INIT;
    if (path == nullptr || path[0] == '\0')
        return B_OK;
    if (path[0] == '/')
        return B_BAD_VALUE;
    if (fPath.back() != '/')
        fPath += '/';
    fPath += path;
    return B_OK;
}

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

const char* BPath::Path() const
{
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    size_t end = fPath.find_last_not_of('/');
    if (end == std::string::npos)
        return fPath.c_str();  // only slashes: the root
    size_t slash = fPath.rfind('/', end);
    return fPath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

status_t BPath::GetParent(BPath* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return B_NO_INIT;
    size_t end = fPath.find_last_not_of('/');
    if (end == std::string::npos)
        return B_ENTRY_NOT_FOUND;  // the root has no parent
    size_t slash = fPath.rfind('/', end);
    if (slash == std::string::npos)
        return parent->SetTo(".");
    size_t parentEnd = fPath.find_last_not_of('/', slash);
    if (parentEnd == std::string::npos)
        return parent->SetTo("/");
    return parent->SetTo(fPath.substr(0, parentEnd + 1).c_str());
}

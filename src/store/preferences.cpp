#include "store/preferences.h"

#include <vector>

#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "storage/FindDirectory.h"

TPreferences::TPreferences(const char* fileName) : BMessage('pref'), fStatus(B_NO_INIT)
{
    fStatus = find_directory(B_COMMON_SETTINGS_DIRECTORY, &fPath);
    if (fStatus != B_OK)
        return;
    // A missing or absolute name would make the directory itself the file;
    // such a store has no file at all.
    if (fileName == nullptr || fileName[0] == '\0' || fPath.Append(fileName) != B_OK) {
        fPath.Unset();
        fStatus = B_BAD_VALUE;
        return;
    }
    BFile file(fPath.Path(), B_READ_ONLY);
    fStatus = file.InitCheck();
    if (fStatus != B_OK)
        return;
    fStatus = Unflatten(&file);
    // The record's own code does not matter; the store is always 'pref'.
    what = 'pref';
}

TPreferences::~TPreferences()
{
    if (fPath.InitCheck() != B_OK)
        return;
    std::vector<char> record;
    if (Flatten(&record) != B_OK)
        return;
    // Replacing the file whole, never writing into it, keeps the old record
    // intact when the save is cut short.
    replace_file_atomically(fPath.Path(), record.data(), record.size());
}

float TPreferences::GetFloat(const char* key, float defaultValue) const
{
    float value;
    return FindFloat(key, &value) == B_OK ? value : defaultValue;
}

int32 TPreferences::GetInt32(const char* key, int32 defaultValue) const
{
    int32 value;
    return FindInt32(key, &value) == B_OK ? value : defaultValue;
}

void TPreferences::SetString(const char* key, const char* value)
{
    if (HasString(key, 0))
        ReplaceString(key, 0, value);
    else
        AddString(key, value);
}

void TPreferences::SetFloat(const char* key, float value)
{
    if (HasFloat(key, 0))
        ReplaceFloat(key, 0, value);
    else
        AddFloat(key, value);
}

void TPreferences::SetInt32(const char* key, int32 value)
{
    if (HasInt32(key, 0))
        ReplaceInt32(key, 0, value);
    else
        AddInt32(key, value);
}

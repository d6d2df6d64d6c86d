#include "store/preferences.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "storage/FindDirectory.h"

namespace {

// Long enough for any save of another copy of the game; a lock held longer
// than this belongs to a copy that hangs, and the settings go on without it.
constexpr bigtime_t kLockTimeout = 1000000;

// One line per failed save: the windows show nothing, so this is the only
// trace a person finds of settings that were not kept.
void ReportFailedSave(const char* path, const char* reason, status_t status)
{
    if (status != B_OK)
        fprintf(stderr, "Ruxel-Ti-Bopp: settings not saved to %s: %s (%s)\n", path, reason, StatusText(status));
    else
        fprintf(stderr, "Ruxel-Ti-Bopp: settings not saved to %s: %s\n", path, reason);
}

// The file's size, or -1 when it cannot be told.
off_t FileSize(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 ? info.st_size : -1;
}

}  // namespace

BMessage GameSettingsOf(const BMessage& from)
{
    BMessage kept(from.what);
    float number = 0;
    int32 value = 0;
    const char* text = nullptr;
    for (const char* key : {"wndleft", "wndtop"}) {
        if (from.FindFloat(key, &number) == B_OK)
            kept.AddFloat(key, number);
    }
    for (const char* key : {"lang", "symbols", "Anzahl"}) {
        if (from.FindInt32(key, &value) == B_OK)
            kept.AddInt32(key, value);
    }
    for (char entry = '0'; entry <= '9'; entry++) {
        for (char prefix : {'P', 'Z', 'I'}) {
            const char key[] = {prefix, entry, '\0'};
            if (from.FindInt32(key, &value) == B_OK)
                kept.AddInt32(key, value);
        }
        const char key[] = {'N', entry, '\0'};
        if (from.FindString(key, &text) == B_OK)
            kept.AddString(key, text);
    }
    return kept;
}

namespace {

}  // namespace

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
    // The lock lives beside the settings file, not beside a link's target,
    // so every copy of the game locks the same file whatever the link says.
    BPath lockPath(fPath.Path());
    BPath folder;
    if (lockPath.GetParent(&folder) == B_OK)
        fLock.Lock((std::string(folder.Path()) + "/." + lockPath.Leaf() + ".lock").c_str(), kLockTimeout);

    BFile file(fPath.Path(), B_READ_ONLY);
    fStatus = file.InitCheck();
    if (fStatus == B_ENTRY_NOT_FOUND)
        return;
    if (fStatus != B_OK) {
        fLoaded = Loaded::unreadable;
        return;
    }
    fStatus = Unflatten(&file);
    fLoaded = fStatus == B_OK ? Loaded::record : Loaded::refused;
    // The record's own code does not matter; the store is always 'pref'.
    what = 'pref';
}

TPreferences::~TPreferences()
{
    if (!fSaved)
        Write();
}

status_t TPreferences::Save()
{
    fSaved = true;
    return Write();
}

status_t TPreferences::Write()
{
    if (fPath.InitCheck() != B_OK)
        return fStatus != B_OK ? fStatus : B_NO_INIT;
    const char* path = fPath.Path();
    // Replacing needs only the folder's permission; a file we could not read
    // (another user's, a damaged disk) would be lost to an empty record.
    if (fLoaded == Loaded::unreadable) {
        ReportFailedSave(path, "the file there cannot be read", fStatus);
        return fStatus != B_OK ? fStatus : B_PERMISSION_DENIED;
    }
    std::vector<char> record;
    status_t status = Flatten(&record);
    if (status != B_OK) {
        // Keys the game does not know may fill a record read near the size
        // limit, so that the game's own no longer fit: they go, rather than a
        // result the player just entered.
        status = GameSettingsOf(*this).Flatten(&record);
        if (status == B_OK)
            fprintf(stderr,
                    "Ruxel-Ti-Bopp: settings in %s grew past the size of one record; keys this game "
                    "does not use were left out\n",
                    path);
    }
    if (status != B_OK) {
        ReportFailedSave(path, "the settings do not fit in one record", status);
        return status;
    }
    // A record we refused may be damaged or come from a newer version; its
    // bytes stay beside it so that a person can still recover them. A file
    // larger than any record the reader takes holds no settings of ours, and
    // copying it could fill the disk for good.
    const off_t size = fLoaded == Loaded::refused ? FileSize(path) : 0;
    if (size > off_t(BMessage::kMaximumFlattenedSize)) {
        fprintf(stderr,
                "Ruxel-Ti-Bopp: %s holds no settings and is larger than a settings record "
                "(%lld bytes); it is replaced without a copy\n",
                path,
                static_cast<long long>(size));
        fLoaded = Loaded::nothing;
    }
    if (fLoaded == Loaded::refused && size != 0) {
        std::string copy = std::string(path) + ".bad";
        status = CopyFileAtomically(path, copy.c_str());
        if (status != B_OK) {
            ReportFailedSave(path, ("its unreadable record could not be kept as " + copy).c_str(), status);
            return status;
        }
        fLoaded = Loaded::nothing;
    }
    // Replacing the file whole, never writing into it, keeps the old record
    // intact when the save is cut short. Under the lock no other save runs,
    // so every temporary file left is debris of a save that was killed.
    status = ReplaceFileAtomically(path,
                                   record.data(),
                                   record.size(),
                                   fLock.IsLocked() ? StaleTemporaries::kRemoveStale : StaleTemporaries::kKeep);
    if (status != B_OK)
        ReportFailedSave(path, "the file could not be replaced", status);
    return status;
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

namespace {

// Replaces the value at index 0 when one of its type is there, else adds it.
// A field of another type under the key (only a damaged or edited file has
// one) would refuse the add and the value would never be saved: it goes.
template <typename T>
void SetField(BMessage& message, const char* key, T value, bool (BMessage::*has)(const char*, int32) const,
              status_t (BMessage::*replace)(const char*, int32, T), status_t (BMessage::*add)(const char*, T))
{
    if ((message.*has)(key, 0)) {
        (message.*replace)(key, 0, value);
        return;
    }
    message.RemoveName(key);
    (message.*add)(key, value);
}

}  // namespace

void TPreferences::SetString(const char* key, const char* value)
{
    SetField<const char*>(*this, key, value, &BMessage::HasString, &BMessage::ReplaceString, &BMessage::AddString);
}

void TPreferences::SetFloat(const char* key, float value)
{
    SetField<float>(*this, key, value, &BMessage::HasFloat, &BMessage::ReplaceFloat, &BMessage::AddFloat);
}

void TPreferences::SetInt32(const char* key, int32 value)
{
    SetField<int32>(*this, key, value, &BMessage::HasInt32, &BMessage::ReplaceInt32, &BMessage::AddInt32);
}

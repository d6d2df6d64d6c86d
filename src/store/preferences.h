#pragma once

#include "app/Message.h"
#include "storage/FileLock.h"
#include "storage/Path.h"
#include "support/SupportDefs.h"

// The one settings file that the whole program shares.
inline constexpr const char kSettingsFileName[] = "Ruxel-Ti-Bopp_prefs";

// The keys the game itself keeps (the catalogue of settings) at their types,
// out of settings; anything else in the file came from another version or a
// person's edit. What a save keeps when the whole record would pass the limit.
BMessage GameSettingsOf(const BMessage& from);

// A settings record backed by a file in the common settings directory: read
// whole when built, written whole when destroyed, also when it only read.
// From construction to the end of the save the store holds the settings
// file's lock, so the load-change-save cycles of two stores, in two threads
// or two running copies of the game, never interleave.
// A getter yields its default; a save that fails prints one line on standard
// error, and Save tells a caller that wants to know.
class TPreferences : public BMessage {
public:
    explicit TPreferences(const char* fileName);
    TPreferences(const TPreferences&) = delete;
    TPreferences& operator=(const TPreferences&) = delete;
    ~TPreferences() override;

    float GetFloat(const char* key, float defaultValue) const;
    int32 GetInt32(const char* key, int32 defaultValue) const;

    // Replace the value at index 0 when one of the type is there, else add;
    // a field of another type under the key gives way to the new value.
    void SetString(const char* key, const char* value);
    void SetFloat(const char* key, float value);
    void SetInt32(const char* key, int32 value);

    // Writes the file now and says whether it was kept; the destructor then
    // writes nothing more.
    status_t Save();
    // The settings file, or "" when the settings directory is unknown.
    const char* Path() const { return fPath.InitCheck() == B_OK ? fPath.Path() : ""; }

    // False when the lock could not be had within a second; the store then
    // works without it.
    bool IsLocked() const { return fLock.IsLocked(); }

private:
    enum class Loaded {
        nothing,     // no path, or no file yet
        record,      // the record was read
        refused,     // the file is there but holds no record we accept
        unreadable,  // the file is there but cannot be opened for reading
    };

    status_t Write();

    BPath fPath;       // unset when the settings directory is unknown
    status_t fStatus;  // of the last loading step
    Loaded fLoaded = Loaded::nothing;
    bool fSaved = false;
    FileLock fLock;
};

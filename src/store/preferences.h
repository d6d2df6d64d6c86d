#pragma once

#include "app/Message.h"
#include "storage/Path.h"
#include "support/SupportDefs.h"

// The one settings file that the whole program shares.
inline constexpr const char kSettingsFileName[] = "Ruxel-Ti-Bopp_prefs";

// A settings record backed by a file in the common settings directory: read
// whole when built, written whole when destroyed, also when it only read.
// Every failure is silent; a getter then yields its default.
class TPreferences : public BMessage {
public:
    explicit TPreferences(const char* fileName);
    TPreferences(const TPreferences&) = delete;
    TPreferences& operator=(const TPreferences&) = delete;
    ~TPreferences() override;

    float GetFloat(const char* key, float defaultValue) const;
    int32 GetInt32(const char* key, int32 defaultValue) const;

    // Replace the value at index 0 when one of the type is there, else add.
    void SetString(const char* key, const char* value);
    void SetFloat(const char* key, float value);
    void SetInt32(const char* key, int32 value);

private:
    BPath fPath;       // unset when the settings directory is unknown
    status_t fStatus;  // of the last loading step; kept for inspection only
};

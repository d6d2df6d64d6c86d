#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Message.h"
#include "storage/File.h"

// Points the settings directory at a fresh folder for the test's lifetime.
class SettingsFolder {
public:
    SettingsFolder()
    {
        char pattern[] = "/tmp/ruxel-store-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            fRoot = pattern;
        fConfig = fRoot + "/config";
        setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
    }
    ~SettingsFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    const std::string& Root() const { return fRoot; }
    const std::string& Config() const { return fConfig; }
    std::string File() const { return fConfig + "/Ruxel-Ti-Bopp_prefs"; }
    bool FileExists() const { return std::filesystem::exists(File()); }

    // The record in the settings file, read without TPreferences.
    status_t Load(BMessage* message) const
    {
        BFile file(File().c_str(), B_READ_ONLY);
        if (file.InitCheck() != B_OK)
            return file.InitCheck();
        return message->Unflatten(&file);
    }

    void Write(const BMessage& message) const
    {
        std::filesystem::create_directories(fConfig);
        BFile file(File().c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        message.Flatten(&file);
    }

    void WriteBytes(const std::string& bytes) const
    {
        std::filesystem::create_directories(fConfig);
        BFile file(File().c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        file.Write(bytes.data(), bytes.size());
    }

private:
    std::string fRoot;
    std::string fConfig;
};

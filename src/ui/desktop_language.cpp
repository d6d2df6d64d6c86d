#include "ui/desktop_language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

int32_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* locale = nullptr;
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && value[0] != '\0') {
            locale = value;
            break;
        }
    }
    // "de", "de_DE.UTF-8", "de_AT@euro": the language is what comes before
    // the territory, the code set and the modifier.
    if (locale != nullptr && std::strncmp(locale, "de", 2) == 0
        && (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@'))
        return 0;
    return 1;
}

int32_t DesktopLanguage()
{
    return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

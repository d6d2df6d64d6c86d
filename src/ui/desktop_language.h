#pragma once

#include <cstdint>

// The language flag a first start takes from the desktop: 0 (German) when the
// locale of messages is German, else 1 (English). The variables count as the
// C library resolves them: LC_ALL, then LC_MESSAGES, then LANG, the first one
// set and not empty; nullptr stands for one that is not set. A stored
// language always wins over this.
int32_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same from the environment.
int32_t DesktopLanguage();

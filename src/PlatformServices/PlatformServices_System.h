// What the platform services tell a game about the system: the user's
// language and region, the system's version, the network state, the video
// adapters, and the platform number a game sees.
#pragma once

#include <cstdint>
#include <string>

// The platform number of os_type and Kiwa_GetPlatform: the runner answers as
// the desktop runner it stands in for (os_windows).
constexpr double OS_TYPE_THIS_PLATFORM = 0;

// A locale name split as "language[_Script][_TERRITORY][.codeset][@modifier]";
// "C", "POSIX" and "" name no language and no territory.
struct LocaleFields {
    std::string language;  // lower case as written, "" for none
    std::string territory; // as written, "" for none
};
LocaleFields Locale_Split(const std::string& name);

// The language code for a locale's language, as the language table spells
// it: the language's primary identifier, then the first table row with that
// identifier (so Upper Sorbian answers "dsb", Khmer "kh", Bokmal "no"); "--"
// for a language the table lacks; "en" for a locale that names none.
std::string OS_LanguageOf(const std::string& localeName);
// The user's language (from Host_UserLocaleName) and region (the territory,
// "" when the locale names none).
std::string OS_GetLanguage();
std::string OS_GetRegion();
// The kernel's major version × 65536 + minor version; -1 when unreadable.
double OS_GetVersion();
bool OS_IsNetworkConnected();
// A new ds_map with five keys per video adapter; its index.
int32_t OS_GetInfoMap();

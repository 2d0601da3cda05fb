// The user's default locale, for the built-ins that map case and format dates
// in it. It is used through the *_l calls on the calling thread only, so the
// process keeps the C locale that text comparisons rely on.
#pragma once

#include <locale.h>

inline locale_t Function_UserLocale()
{
    static const locale_t locale = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        return made != static_cast<locale_t>(nullptr) ? made : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

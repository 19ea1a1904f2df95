/*
 * Builds a Settings value from the constants compiled into this build, copying the key text one
 * character at a time into a cleared string and the cipher texts and site values unchanged, with
 * no deciphering here.
 */
#include "store/settings.h"

#include "quivandra_built_settings.h"

namespace quivandra {

Settings Settings::builtIn()
{
    Settings s;
    s.keyText.clear();
    for (char c : built::kKeyText) // built one character at a time from the fixed array
        s.keyText.push_back(c);
    s.dbUserCipher = built::kDbUserCipher;
    s.dbPasswordCipher = built::kDbPasswordCipher;
    s.httpUserCipher = built::kHttpUserCipher;
    s.httpPasswordCipher = built::kHttpPasswordCipher;
    s.updateServerCipher = built::kUpdateServerCipher;
    s.imageHost = built::kImageHost;
    s.siteHome = built::kSiteHome;
    s.siteName = built::kSiteName;
    s.siteHost = built::kSiteHost;
    s.regionalSite = built::kRegionalSite;
    return s;
}

} // namespace quivandra

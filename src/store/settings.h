#pragma once

#include <string>

namespace quivandra {

// Values fixed at build time. The five secret ones are kept only as cipher texts, deciphered
// with the data module's cipher where they are used; the key text itself has to stay plain.
struct Settings {
    std::string keyText;
    std::string dbUserCipher;
    std::string dbPasswordCipher;
    std::string httpUserCipher;
    std::string httpPasswordCipher;
    std::string updateServerCipher;
    std::string imageHost;
    std::string siteHome;
    std::string siteName;
    std::string siteHost;
    std::string regionalSite;

    // The values this build was configured with.
    static Settings builtIn();
};

} // namespace quivandra

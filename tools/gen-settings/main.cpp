// Writes the header of built-in settings: the key text as a character array, the secret settings
// as the cipher texts our own cipher makes of them, the others as they are.
#include "store/cipher.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string literal(const std::string& value)
{
    std::ostringstream out;
    out << '"';
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out << c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out << buf;
        }
    }
    out << '"';
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 13) {
        std::cerr << "usage: gen-settings OUT KEY DB_USER DB_PASSWORD HTTP_USER HTTP_PASSWORD "
                     "UPDATE_SERVER IMAGE_HOST SITE_HOME SITE_NAME SITE_HOST REGIONAL_SITE\n";
        return 2;
    }
    const std::string key = argv[2];
    if (key.size() != 11) {
        std::cerr << "gen-settings: the key text must have 11 characters\n";
        return 2;
    }
    const quivandra::TextCipher cipher(key);
    std::ostringstream h;
    h << "#pragma once\n// Generated at build time. Do not edit.\n\nnamespace quivandra::built {\n\n";
    h << "inline constexpr char kKeyText[11] = {";
    for (std::size_t i = 0; i < key.size(); ++i)
        h << (i ? ", " : "") << '\'' << key[i] << '\'';
    h << "};\n";
    const char* secretNames[] = {"kDbUserCipher", "kDbPasswordCipher", "kHttpUserCipher",
                                 "kHttpPasswordCipher", "kUpdateServerCipher"};
    for (int i = 0; i < 5; ++i)
        h << "inline constexpr const char* " << secretNames[i] << " = "
          << literal(cipher.encriptarCadena(argv[3 + i])) << ";\n";
    const char* plainNames[] = {"kImageHost", "kSiteHome", "kSiteName", "kSiteHost", "kRegionalSite"};
    for (int i = 0; i < 5; ++i)
        h << "inline constexpr const char* " << plainNames[i] << " = " << literal(argv[8 + i]) << ";\n";
    h << "\n} // namespace quivandra::built\n";

    const std::string path = argv[1];
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << h.str();
        if (!f) {
            std::cerr << "gen-settings: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::cerr << "gen-settings: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

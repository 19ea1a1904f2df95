#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace quivandra {

// Texts travel and are stored as Windows-1252 bytes; widgets and collation want QString.
QString fromCp1252(std::string_view bytes);
// Characters outside Windows-1252 become '?'.
std::string toCp1252(const QString& text);

// Upper case by the Windows ANSI rules of code page 1252 (accented letters included).
unsigned char upperCp1252(unsigned char c);

} // namespace quivandra

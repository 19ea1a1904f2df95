#pragma once

#include <QString>

#include <string_view>

namespace quivandra {

// Whether `newest` is greater than `recorded`, byte by byte as unsigned values; of two texts
// where one begins the other, the shorter is the smaller.
bool esVersionMayor(std::string_view newest, std::string_view recorded);

// An absolute http or https address with a host: the only kind the notice opens.
bool esDireccionWeb(const QString& address);

} // namespace quivandra

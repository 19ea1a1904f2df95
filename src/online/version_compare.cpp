/*
 * Holds the two checks the version notice relies on. The first compares versions byte by byte; the
 * second accepts only absolute http or https addresses with a host.
 */
#include "online/version_compare.h"

#include <QUrl>

#include <algorithm>

namespace quivandra {

bool esVersionMayor(std::string_view newest, std::string_view recorded)
{
    // The comparison is plain text order, not numeric: esVersionMayor("2.10", "2.9") is false,
    // because '1' is less than '9'.
    return std::lexicographical_compare(recorded.begin(), recorded.end(), newest.begin(), newest.end(),
        [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
}

bool esDireccionWeb(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace quivandra

/*
 * Checks HTTP Basic credentials by hashing both sides. The constructor keeps only the SHA-256
 * digest of "user:password". accepts() splits off the scheme, decodes the Base64 token and hashes
 * the decoded text the same way, so the comparison is always between two 32-byte digests.
 */
#include "update-server/basic_auth.h"

#include <QByteArray>

#include <nettle/memops.h>
#include <nettle/sha2.h>

#include <string>

namespace quivandra::server {

BasicAuth::BasicAuth(std::string_view user, std::string_view password)
    : m_expected(digest(std::string(user) + ":" + std::string(password)))
{
}

bool BasicAuth::accepts(std::string_view authorization) const
{
    // The scheme ends at the first space and is lowercased before the comparison, so "Basic",
    // "basic" and "BASIC" all pass. A value without any space is refused.
    const std::size_t space = authorization.find(' ');
    if (space == std::string_view::npos)
        return false;
    const QByteArray scheme = QByteArray(authorization.data(), qsizetype(space)).toLower();
    if (scheme != "basic")
        return false;
    // The token slice begins at the space itself; trimmed() drops it along with any extra blanks.
    // Invalid Base64 or an empty token is refused.
    const QByteArray token
        = QByteArray(authorization.data() + space, qsizetype(authorization.size() - space)).trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(token, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || token.isEmpty())
        return false;
    // Digests of equal length, so neither the length nor the first differing byte shows in the time.
    const auto offered
        = digest(std::string_view(decoded.decoded.constData(), std::size_t(decoded.decoded.size())));
    return memeql_sec(offered.data(), m_expected.data(), m_expected.size()) != 0;
}

std::array<unsigned char, 32> BasicAuth::digest(std::string_view text)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::array<unsigned char, 32> out {};
    sha256_digest(&context, out.size(), out.data());
    return out;
}

} // namespace quivandra::server

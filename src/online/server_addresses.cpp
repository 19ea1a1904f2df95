/*
 * Builds request addresses by appending a query pair to a base and a path, using percent-encoding
 * that escapes only blank, control and non-ASCII bytes plus a reserved set chosen by the caller.
 */
#include "online/server_addresses.h"

namespace quivandra {

namespace {

std::string encode(std::string_view text, std::string_view reserved)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || byte >= 0x7F || reserved.find(ch) != std::string_view::npos) {
            out += '%';
            // The high nibble and then the low nibble, as upper-case hex: a space becomes "%20"
            // and "&" becomes "%26".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

std::string encodeQueryValue(std::string_view value)
{
    return encode(value, "#&%+");
}

std::string encodePathSegment(std::string_view segment)
{
    return encode(segment, "#%?");
}

std::string serverAddress(
    std::string_view base, std::string_view path, std::string_view key, std::string_view value)
{
    std::string address;
    // The two extra bytes are "?" and "="; escaping can still lengthen the value, so this is only
    // a starting size.
    address.reserve(base.size() + path.size() + key.size() + value.size() + 2);
    address.append(base).append(path);
    if (!key.empty())
        address.append("?").append(key).append("=").append(encodeQueryValue(value));
    return address;
}

} // namespace quivandra

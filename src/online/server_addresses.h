#pragma once

#include <string>
#include <string_view>

namespace quivandra {

// Percent-encodes only what would otherwise change the request: space, control characters,
// "#", "&", "%", "+" and bytes above 127. Digits and dates go out unchanged.
std::string encodeQueryValue(std::string_view value);

// A path segment gets the same treatment, with "?" in place of "&" and "+".
std::string encodePathSegment(std::string_view segment);

// base + path, then "?" + key + "=" + the encoded value when a key is given.
std::string serverAddress(
    std::string_view base, std::string_view path, std::string_view key = {}, std::string_view value = {});

} // namespace quivandra

#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quivandra::server {

// HTTP basic authentication (RFC 7617) against one user name and password. The expected pair is
// kept only as a digest, and a guess is compared with it in constant time.
class BasicAuth final {
public:
    BasicAuth(std::string_view user, std::string_view password);

    // Whether an Authorization header value carries exactly the configured user and password.
    bool accepts(std::string_view authorization) const;

private:
    static std::array<unsigned char, 32> digest(std::string_view text);

    std::array<unsigned char, 32> m_expected {};
};

} // namespace quivandra::server

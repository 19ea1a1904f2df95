#pragma once

#include "platform/downloads.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quivandra {

// A failed text fetch. A refused or broken connection carries code 0; an answer outside 2xx
// carries its status code and the reason text of its status line.
class HttpError final : public std::runtime_error {
public:
    HttpError(const std::string& message, int code, std::string reason);

    int code() const { return m_code; }
    const std::string& reason() const { return m_reason; }

private:
    int m_code;
    std::string m_reason;
};

// The two clients of the update server. They speak the same, except that `actualizador` also
// sends a Content-Type header.
enum class ClientRole { actualizador, update };

// The update server's HTTP client: plain GETs over one libcurl handle kept for the client's life,
// so the connection is reused between requests. One request at a time; the client may be built
// on one thread and used on another, never on two at once.
class HttpClient final {
public:
    explicit HttpClient(ClientRole role, platform::DownloadTimeouts timeouts = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Basic authentication is sent on every request while the user name is not empty.
    void setCredentials(std::string_view user, std::string_view password);

    // The certificate authorities that vouch for https servers, as a PEM file; the system's
    // own list until this is called.
    void setCertificateAuthorities(const std::string& pemFile);

    // The whole body of a 2xx answer, as bytes. Throws HttpError for any other status (the
    // body is read and dropped, redirections are not followed), for a failed connection or
    // transfer, and for an address that is not http or https.
    std::string get(const std::string& url);

    // The status code of the last answer whose status line arrived; 0 before any. A request
    // that fails before its status line leaves it as it was.
    int responseCode() const { return m_responseCode; }

    ClientRole role() const { return m_role; }

private:
    struct Curl;
    void rebuildHeaders();

    ClientRole m_role;
    std::unique_ptr<Curl> m_curl;
    std::string m_authorization;
    int m_responseCode = 0;
};

} // namespace quivandra

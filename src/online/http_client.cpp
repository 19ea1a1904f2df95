/*
 * Wraps one libcurl easy handle for HTTP GETs. The constructor fixes protocols, timeouts and
 * callbacks, and each get clears the per-request state in Curl before performing. The header
 * callback parses status lines into status, reason and the client's responseCode, while the body
 * callback keeps bytes only for 2xx. get turns a libcurl failure, unfinished headers or a non-2xx
 * status into HttpError.
 */
#include "online/http_client.h"

#include <QByteArray>

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace quivandra {

namespace {

constexpr const char* kAccept = "Accept: text/html, text/*";
constexpr const char* kUserAgent = "User-Agent: Mozilla/3.0 (compatible; Indy Library)";
constexpr const char* kContentType = "Content-Type: text/html";

// Only the text is lower-cased, so prefix must be given in lower case; a text shorter than prefix
// never matches.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

HttpError::HttpError(const std::string& message, int code, std::string reason)
    : std::runtime_error(message)
    , m_code(code)
    , m_reason(std::move(reason))
{
}

struct HttpClient::Curl {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    char errors[CURL_ERROR_SIZE] = {};
    // State of the request under way, filled by the callbacks.
    int status = 0;
    std::string reason;
    std::string body;
    bool headersEnded = false;
    // Points at the owning client's m_responseCode and is set in the constructor before any
    // request.
    int* lastCode = nullptr;

    ~Curl()
    {
        if (handle)
            curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto& c = *static_cast<Curl*>(self);
        const std::string_view line(data, size * count);
        if (line == "\r\n" || line == "\n")
            c.headersEnded = true;
        // The status line: "HTTP/1.1 404 Not Found". It is kept as soon as it arrives, so a
        // request that breaks later still leaves its code readable.
        if (line.size() >= 12 && line.substr(0, 5) == "HTTP/") {
            const std::size_t space = line.find(' ');
            // The three characters after the first space must exist and all be digits: "HTTP/1.1
            // 404 Not Found" gives 404. A line with a non-digit there leaves status and reason
            // unchanged.
            if (space != std::string_view::npos && space + 4 <= line.size()) {
                int code = 0;
                bool digits = true;
                for (std::size_t i = space + 1; i < space + 4; ++i) {
                    digits = digits && std::isdigit(static_cast<unsigned char>(line[i]));
                    code = code * 10 + (line[i] - '0');
                }
                if (digits) {
                    // A new status line opens a new header block, so a blank line ending an
                    // earlier interim answer does not count as the end of this one.
                    c.headersEnded = false;
                    c.status = code;
                    *c.lastCode = code;
                    std::string_view reason = line.substr(space + 4);
                    // Leading blanks are trimmed, and so are trailing CR, LF and blanks, so the
                    // reason reads "Not Found".
                    while (!reason.empty() && (reason.front() == ' '))
                        reason.remove_prefix(1);
                    while (!reason.empty()
                        && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' '))
                        reason.remove_suffix(1);
                    c.reason.assign(reason);
                }
            }
        }
        // Returning the full length tells libcurl the data was taken; a smaller value would abort
        // the transfer.
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto& c = *static_cast<Curl*>(self);
        // The body of an answer outside 2xx is read, so the connection stays usable, and dropped.
        if (c.status >= 200 && c.status <= 299)
            c.body.append(data, size * count);
        return size * count;
    }
};

HttpClient::HttpClient(ClientRole role, platform::DownloadTimeouts timeouts)
    : m_role(role)
    , m_curl(std::make_unique<Curl>())
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    m_curl->handle = curl_easy_init();
    m_curl->lastCode = &m_responseCode;
    CURL* h = m_curl->handle;
    // With a null handle the client is still built, and get then throws.
    if (!h)
        return;
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirections are not followed, so a 3xx reaches get as a status outside 2xx and throws.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // The client speaks to the server itself; proxy variables of the environment do not apply.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
    // With a limit of one byte per second, a transfer that moves nothing for timeouts.stalled
    // seconds is aborted.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stalled.count()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_curl->errors);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Curl::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, m_curl.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Curl::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, m_curl.get());
    rebuildHeaders();
}

HttpClient::~HttpClient() = default;

void HttpClient::setCredentials(std::string_view user, std::string_view password)
{
    // An empty user clears the header and a password alone is ignored. For "u" and "p" the header
    // carries the Base64 of "u:p".
    m_authorization.clear();
    if (!user.empty()) {
        QByteArray pair(user.data(), static_cast<qsizetype>(user.size()));
        pair.append(':');
        pair.append(password.data(), static_cast<qsizetype>(password.size()));
        m_authorization = "Authorization: Basic " + pair.toBase64().toStdString();
    }
    rebuildHeaders();
}

void HttpClient::setCertificateAuthorities(const std::string& pemFile)
{
    if (m_curl->handle)
        curl_easy_setopt(m_curl->handle, CURLOPT_CAINFO, pemFile.c_str());
}

void HttpClient::rebuildHeaders()
{
    // Given as plain header lines, in this order; libcurl puts Host in front of them.
    curl_slist* list = curl_slist_append(nullptr, kAccept);
    curl_slist_append(list, kUserAgent);
    if (m_role == ClientRole::actualizador)
        curl_slist_append(list, kContentType);
    if (!m_authorization.empty())
        curl_slist_append(list, m_authorization.c_str());
    // The new list is installed before the old one is freed, so the handle never refers to a freed
    // list.
    if (m_curl->handle)
        curl_easy_setopt(m_curl->handle, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(m_curl->headers);
    m_curl->headers = list;
}

std::string HttpClient::get(const std::string& url)
{
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        throw HttpError("Dirección no admitida (solo http y https): " + url, 0, {});
    if (!m_curl->handle)
        throw HttpError("No se pudo iniciar el cliente HTTP", 0, {});

    Curl& c = *m_curl;
    // State left by the previous request is cleared so the callbacks start fresh; the connection
    // itself stays with the handle.
    c.status = 0;
    c.reason.clear();
    c.body.clear();
    c.headersEnded = false;
    c.errors[0] = '\0';
    curl_easy_setopt(c.handle, CURLOPT_URL, url.c_str());
    const CURLcode result = curl_easy_perform(c.handle);

    // Any partial body is dropped, and the error buffer's text is preferred over libcurl's generic
    // message.
    if (result != CURLE_OK) {
        c.body.clear();
        const std::string detail = c.errors[0] ? c.errors : curl_easy_strerror(result);
        throw HttpError("Error de conexión con " + url + ": " + detail, 0, {});
    }
    // libcurl takes a connection closed in the middle of the header lines for their end.
    if (!c.headersEnded) {
        c.body.clear();
        throw HttpError("La conexión con " + url + " se cortó antes de terminar la respuesta", 0, {});
    }
    // For a 404 the message reads "El servidor respondió 404 Not Found", and the HttpError carries
    // 404 and "Not Found".
    if (c.status < 200 || c.status > 299) {
        const std::string message
            = "El servidor respondió " + std::to_string(c.status) + (c.reason.empty() ? "" : " " + c.reason);
        throw HttpError(message, c.status, c.reason);
    }
    // Moving the body out leaves c.body emptied or unspecified until the next request clears it.
    return std::move(c.body);
}

} // namespace quivandra

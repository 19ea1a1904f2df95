/*
 * Implements Downloader with libcurl. newHandle gives each request the same protocol, redirection
 * and timeout options. downloadUrlToFile streams into a QSaveFile and commits it only after a
 * whole 2xx answer. downloadNoCache gathers the body in memory and writes it in one go once a
 * status line has arrived.
 */
#include "platform/downloads.h"

#include <QDir>
#include <QSaveFile>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace quivandra::platform {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter>;

CurlHandle newHandle(const QString& url, const DownloadTimeouts& timeouts)
{
    // Global initialisation happens once per process, even when several threads download at the
    // same time.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CurlHandle handle(curl_easy_init());
    if (!handle)
        return handle;
    CURL* h = handle.get();
    // libcurl copies string options, so the temporary UTF-8 buffer may go at the end of this line.
    curl_easy_setopt(h, CURLOPT_URL, url.toUtf8().constData());
    // Restricting both the request and any redirection to http and https is what refuses every
    // other scheme.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Without this, libcurl's timeouts may use signals, which is not usable in a threaded program.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stalled.count()));
    return handle;
}

size_t appendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    static_cast<QByteArray*>(buffer)->append(data, static_cast<qsizetype>(size * count));
    // Returning the full byte count tells libcurl that everything was taken.
    return size * count;
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    const auto length = static_cast<qint64>(size * count);
    // Returning 0 on a short write makes libcurl stop with a write error. downloadUrlToFile then
    // cancels the file.
    return static_cast<QSaveFile*>(file)->write(data, length) == length ? size * count : 0;
}

long responseCode(CURL* handle)
{
    long code = 0;
    // The code stays 0 when no status line was received.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

} // namespace

Downloader::Downloader(DownloadTimeouts timeouts) : m_timeouts(timeouts) {}

bool Downloader::downloadUrlToFile(const QString& url, const QString& path) const
{
    const CurlHandle handle = newHandle(url, m_timeouts);
    if (!handle)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &file);
    // An error page saved as the picture would never be fetched again, so only 2xx counts.
    curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 1L);
    const CURLcode result = curl_easy_perform(handle.get());
    const long status = responseCode(handle.get());
    // Any curl error or non-2xx status cancels the save. For example, a 404 leaves any earlier
    // file at path untouched.
    if (result != CURLE_OK || status < 200 || status > 299) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void Downloader::downloadNoCache(const QString& url, const QString& path) const
{
    const CurlHandle handle = newHandle(url, m_timeouts);
    if (!handle)
        return;
    // If the first append fails, headers is null and the request goes out without the no-cache
    // headers.
    HeaderList headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (headers)
        curl_slist_append(headers.get(), "Pragma: no-cache");
    QByteArray body;
    curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, "MyApp");
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, appendToBuffer);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    // The perform result is ignored on purpose: the status code alone decides whether the body is
    // written.
    curl_easy_perform(handle.get());
    // The address counts as opened once a status line arrived; a break after that keeps
    // what was read, as the end of the data would.
    if (responseCode(handle.get()) == 0)
        return;

    QSaveFile file(path);
    // Any failure to open, write all bytes or commit raises an error with the native path and Qt's
    // reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(body) != body.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("No se pudo guardar el archivo %1: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
}

} // namespace quivandra::platform

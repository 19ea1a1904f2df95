/*
 * Sets up end-to-end checks of the update server. CatalogFolder writes a small catalog of text and
 * HTML files into a temporary folder. RunningServer starts the real server over that folder on a
 * loopback port and keeps each log line it reports. rawGet sends a plain HTTP GET through libcurl
 * and returns the status, headers and body. A test builds the catalog first, hands it to the
 * server, sends requests to base() or updateBase(), then checks the answers and, through
 * waitForLog, the log.
 */
#pragma once

#include "update-server/update_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quivandra::test {

// Credentials given to each RunningServer through options(); tests build matching Authorization
// lines from them with basicAuthorization.
inline constexpr const char* kUser = "usuario";
inline constexpr const char* kPassword = "clave secreta";

// A small catalog in a temporary folder, written as a person writes it (UTF-8).
class CatalogFolder final {
public:
    CatalogFolder()
    {
        // The game list has a "#" line, ids out of numeric order (3, 1, 10, 2) and a non-ASCII
        // name.
        write("juegos.txt", "# Juegos\n3\tTercero\n1\tPrimero con ñ\n10\tDécimo\n2\tSegundo\n");
        write("plataformas.txt", "1\tPlayStation\n2\tPC\n");
        write("botones.txt", "triangulo\ncirculo\n");
        // Each cheat is an "@truco" header line with game, platform and date, then its text lines,
        // then "@fin"; the third refers to an image under imagenes/botones.
        write("trucos.txt",
            "@truco juego=1 plataforma=1 fecha=2025-03-13\n<b>Uno</b>\n@fin\n"
            "@truco juego=10 plataforma=2 fecha=2025-03-01\nAntiguo\n@fin\n"
            "@truco juego=2 plataforma=2 fecha=2025-03-14\nPulsa <img src=\"imagenes/botones/triangulo.gif\" "
            "border=\"0\"><br>\nCañón del día\n@fin\n"
            "@truco juego=3 plataforma=1 fecha=2025-03-15\nTres\n@fin\n");
        write("recomendados.html", "<html><body>Los más jugados</body></html>\n");
        write("publicidad.html", "<html><body>Anúnciate aquí</body></html>\n");
        // A single line of fields split by semicolons, the last one empty.
        write("version.txt", "2.1;http://www.quivandra.example/descargas/;\n");
    }

    QString path() const { return m_dir.path(); }

    // An ASSERT_* failure here only returns from this helper; the failure is still recorded for
    // the test. Truncate replaces the whole file, so a test can change a catalog file while the
    // server runs.
    void write(const char* name, const QByteArray& utf8) const
    {
        QFile file(m_dir.path() + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(utf8), utf8.size());
    }

    void append(const char* name, const QByteArray& utf8) const
    {
        QFile file(m_dir.path() + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(utf8), utf8.size());
    }

    // The result of QFile::remove is ignored, so removing a file that is not there passes without
    // a failure.
    void remove(const char* name) const
    {
        QFile::remove(m_dir.path() + QLatin1Char('/') + QString::fromLatin1(name));
    }

private:
    QTemporaryDir m_dir;
};

// The real server on a free loopback port, answering on a thread of its own until destroyed.
class RunningServer final {
public:
    // The server is given only the folder's path, so the CatalogFolder has to stay alive while the
    // server reads from it.
    explicit RunningServer(const CatalogFolder& catalog, const QString& picturesFolder = {})
        : RunningServer(catalog.path(), picturesFolder)
    {
    }
    explicit RunningServer(const QString& catalogFolder, const QString& picturesFolder = {})
        : m_server(options(catalogFolder, picturesFolder), [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_log.push_back(line);
        })
    {
        // bind runs before the thread starts, so m_port is set and base() is usable as soon as the
        // constructor returns.
        m_port = m_server.bind();
        m_thread = std::thread([this] { m_server.run(); });
    }
    ~RunningServer()
    {
        // stop must come before join, because the thread ends only when run returns.
        m_server.stop();
        m_thread.join();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::string updateBase() const { return base() + "quivandra/"; }

    // Returns a copy taken under the lock, so the caller can read it while the server keeps
    // appending.
    std::vector<std::string> log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    // The server writes a request's line once the answer has gone out, so a client may read
    // the answer first; and lines of requests on separate connections may come in any order.
    std::vector<std::string> waitForLog(std::size_t lines) const
    {
        // Polls every 10 ms for at most 500 rounds, about five seconds. If fewer lines have
        // arrived by then, it returns what there is, and the caller's comparison shows what is
        // missing.
        for (int i = 0; i < 500 && log().size() < lines; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> out = log();
        // Sorting makes the result independent of the order in which connections finished.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    static server::ServerOptions options(const QString& catalogFolder, const QString& picturesFolder)
    {
        server::ServerOptions o;
        o.catalogFolder = catalogFolder;
        o.picturesFolder = picturesFolder;
        o.user = kUser;
        o.password = kPassword;
        return o;
    }

    // m_mutex and m_log are declared before m_server, so they exist before the server can call the
    // log callback and are destroyed after it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    server::UpdateServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A raw GET for what the program's client does not show: error answers, their headers, and
// targets sent exactly as written.
struct Reply {
    long status = 0;
    std::string headers;
    std::string body;
};

inline Reply rawGet(const std::string& url, const std::vector<std::string>& headerLines = {})
{
    Reply reply;
    // Each call has its own easy handle and header list, and both are freed before returning.
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines)
        headers = curl_slist_append(headers, line.c_str());
    // The unary plus turns the captureless lambda into a plain function pointer, which the
    // variadic curl_easy_setopt needs. Returning size * count tells curl that every byte was
    // taken.
    const auto collect = +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    };
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Stops curl from collapsing "./" and "../" in the path, so the server gets the target exactly
    // as written.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // One callback serves both headers and body; only the destination string differs.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    // If the transfer fails, for example when nothing answers, status stays 0, a value no HTTP
    // answer has.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

// "Authorization: Basic ..." for a user and password.
inline std::string basicAuthorization(const std::string& user, const std::string& password)
{
    // For user "a" and password "b", this encodes "a:b" in Base64, giving "Authorization: Basic
    // YTpi".
    return "Authorization: Basic "
        + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

} // namespace quivandra::test

/*
 * Answers the update client over HTTP through cpp-httplib. The pre-routing handler demands Basic
 * credentials for paths under the update prefix, except button pictures. The single GET route asks
 * ServedCatalog for the current snapshot and maps the path below the prefix to a fixed answer, a
 * filtered record list, a page or a GIF. bind() must be called before run(), and stop() may come
 * from another thread at any moment. Every log line goes through one mutex-guarded writer.
 */
#include "update-server/update_server.h"

#include "update-server/basic_auth.h"
#include "update-server/record_answers.h"
#include "update-server/served_catalog.h"

#include <QFile>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace quivandra::server {

namespace {

constexpr const char* kPicturesPath = "imagenes/botones/";
constexpr const char* kTextType = "text/plain; charset=windows-1252";
constexpr const char* kHtmlType = "text/html; charset=windows-1252";

// A request target as it may stand in a log line: nothing that could break the line or pass
// for another one.
std::string printable(std::string_view text)
{
    // Only visible ASCII other than backslash passes through; everything else becomes \xHH.
    // Example: a space gives "\x20" and a newline "\x0A". The backslash is escaped too, so a
    // literal "\x0A" in the target cannot pass for an escaped byte.
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

void send(httplib::Response& res, std::string body, const char* type)
{
    res.status = 200;
    res.body = std::move(body);
    res.set_header("Content-Type", type);
}

void notFound(httplib::Response& res)
{
    res.status = 404;
    res.body = "No encontrado.\r\n";
    res.set_header("Content-Type", kTextType);
}

} // namespace

class UpdateServer::Impl final {
public:
    // Members are initialised in declaration order. m_log and m_logMutex come before m_catalog, so
    // its log callback can already call write().
    Impl(ServerOptions options, Log log)
        : m_options(std::move(options))
        , m_log(std::move(log))
        , m_auth(m_options.user, m_options.password)
        , m_catalog(m_options.catalogFolder, m_options.picturesFolder.isEmpty(),
              [this](const std::string& line) { write(line); })
    {
        // The client keeps its connection between the requests of an update.
        m_server.set_keep_alive_max_count(100);
        m_server.set_tcp_nodelay(true);
        // Returning Unhandled lets routing go on to answer(); Handled sends the 401 built in
        // authenticate().
        m_server.set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) { return authenticate(req, res); });
        // One route takes every GET path, and answer() chooses the reply itself.
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        m_server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            write(req.remote_addr + " " + printable(req.method) + " " + printable(req.target) + " "
                + std::to_string(res.status) + " " + std::to_string(res.body.size()));
        });
    }

    int bind()
    {
        // Port 0 lets the library pick a free port and return it, negative on failure. A fixed
        // port returns the requested number when bind_to_port succeeds.
        const int port = m_options.port == 0
            ? m_server.bind_to_any_port(m_options.host)
            : (m_server.bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
        if (port < 0)
            throw ServerError(
                "no se puede escuchar en " + m_options.host + ":" + std::to_string(m_options.port));
        return port;
    }

    void run()
    {
        m_inRun = true;
        // A stop that came before run() skips listening. A stop that made listening return false
        // is still a clean end, which is why m_stopped is checked again afterwards.
        const bool clean = m_stopped || m_server.listen_after_bind() || m_stopped;
        m_inRun = false;
        if (!clean)
            throw ServerError("el servidor se ha detenido por un error de la red");
    }

    void stop()
    {
        // The library's stop() does nothing until listening has begun, so a stop that comes
        // just as run() starts is repeated until run() has returned.
        m_stopped = true;
        // m_inRun is false before run() sets it and after it returns, so the loop cannot spin
        // forever once run() is done.
        while (m_inRun) {
            m_server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    bool isPicture(const std::string& path) const
    {
        return path.starts_with(m_options.imagePrefix + kPicturesPath);
    }

    httplib::Server::HandlerResponse authenticate(const httplib::Request& req, httplib::Response& res)
    {
        // Paths outside the update prefix and button pictures need no credentials. Outside paths
        // still reach answer() and get a 404.
        if (!req.path.starts_with(m_options.prefix) || isPicture(req.path)
            || m_auth.accepts(req.get_header_value("Authorization")))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"Quivandra\"");
        res.set_header("Content-Type", kTextType);
        res.body = "Se necesitan usuario y clave.\r\n";
        return httplib::Server::HandlerResponse::Handled;
    }

    void answer(const httplib::Request& req, httplib::Response& res)
    {
        const std::shared_ptr<const Snapshot> snapshot = m_catalog.current();
        const std::string& path = req.path;
        // Pictures are checked before the update prefix, since the image prefix may lie outside
        // it.
        if (isPicture(path))
            return picture(
                *snapshot, path.substr(m_options.imagePrefix.size() + std::strlen(kPicturesPath)), res);
        if (!path.starts_with(m_options.prefix))
            return notFound(res);

        // `name` is the path below the prefix. Example: with prefix "/q/",
        // "/q/upd/update_truco.php" gives "upd/update_truco.php".
        const std::string_view name = std::string_view(path).substr(m_options.prefix.size());
        if (name == "connect.txt")
            return send(res, "OK\r\n", kTextType);
        if (name == "botones.txt")
            return send(res, snapshot->buttons, kTextType);
        if (name == "upd/update_juego.php")
            return send(
                res, namedAnswer(snapshot->games, readLastId(req.get_param_value("u_id"))), kTextType);
        if (name == "upd/update_plataforma.php")
            return send(
                res, namedAnswer(snapshot->platforms, readLastId(req.get_param_value("u_id"))), kTextType);
        if (name == "upd/update_truco.php")
            return send(
                res, snapshot->cheats.answer(readLastUpdate(req.get_param_value("u_act"))), kTextType);
        // Each optional page maps to its snapshot field. A page the folder lacks stays empty and
        // falls through to 404.
        const std::optional<std::string>* page = name == kRecommendedPage ? &snapshot->recommended
            : name == kBannerPage                                         ? &snapshot->banner
            : name == kVersionFile                                        ? &snapshot->version
                                                                          : nullptr;
        if (page && page->has_value())
            return send(res, **page, name == kVersionFile ? kTextType : kHtmlType);
        notFound(res);
    }

    void picture(const Snapshot& snapshot, const std::string& file, httplib::Response& res)
    {
        // Only the names of botones.txt are served, so no request reaches another file.
        if (!file.ends_with(".gif"))
            return notFound(res);
        // Example: "Saltar.gif" gives the button name "Saltar", which must be one of botones.txt's
        // names.
        const std::string name = file.substr(0, file.size() - 4);
        if (!snapshot.buttonNames.count(name))
            return notFound(res);
        QByteArray gif;
        if (m_options.picturesFolder.isEmpty()) {
            // When no pictures folder is set, loadSnapshot drew a picture for every button name,
            // so at() finds this one.
            gif = snapshot.pictures.at(name);
        } else {
            // `file` is a listed button name plus ".gif", so the path stays inside the pictures
            // folder.
            QFile source(m_options.picturesFolder + QLatin1Char('/') + QString::fromStdString(file));
            if (!source.open(QIODevice::ReadOnly))
                return notFound(res);
            gif = source.readAll();
        }
        res.status = 200;
        res.set_content(gif.constData(), std::size_t(gif.size()), "image/gif");
    }

    void write(const std::string& line)
    {
        // Request threads and catalog rereads log concurrently; the mutex keeps each line whole.
        std::lock_guard lock(m_logMutex);
        m_log(line);
    }

    const ServerOptions m_options;
    const Log m_log;
    std::mutex m_logMutex;
    const BasicAuth m_auth;
    ServedCatalog m_catalog;
    httplib::Server m_server;
    std::atomic<bool> m_stopped { false };
    std::atomic<bool> m_inRun { false };
};

UpdateServer::UpdateServer(ServerOptions options, Log log)
    : m_impl(std::make_unique<Impl>(std::move(options), std::move(log)))
{
}

UpdateServer::~UpdateServer() = default;

int UpdateServer::bind()
{
    return m_impl->bind();
}

void UpdateServer::run()
{
    m_impl->run();
}

void UpdateServer::stop()
{
    m_impl->stop();
}

UpdateServer::Log standardErrorLog()
{
    // Line and newline go out in one write and are flushed at once, so lines appear as they
    // happen.
    return [](const std::string& line) {
        const std::string whole = line + "\n";
        std::fwrite(whole.data(), 1, whole.size(), stderr);
        std::fflush(stderr);
    };
}

} // namespace quivandra::server

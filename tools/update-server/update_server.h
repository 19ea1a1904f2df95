#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace quivandra::server {

struct ServerOptions {
    QString catalogFolder;
    // Where the button pictures NAME.gif lie; empty: they are drawn from the button names
    // (which needs a QGuiApplication).
    QString picturesFolder;
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port, which bind() reports
    std::string prefix = "/quivandra/"; // the update-server base address's path
    std::string imagePrefix = "/"; // the image host base address's path
    std::string user;
    std::string password;
};

// A failure to start serving, with a one-line message for the operator.
class ServerError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reference update server: the files and scripts below `prefix` for the program's HTTP
// clients, behind basic authentication, and the button pictures below `imagePrefix`
// + "imagenes/botones/", open to anyone since the client downloads them without credentials.
class UpdateServer final {
public:
    using Log = std::function<void(const std::string& line)>;

    // Reads the catalog (a faulty one throws catalog::CatalogError). `log` gets one line per
    // request and the catalog's reloads, from several threads one at a time.
    explicit UpdateServer(ServerOptions options, Log log);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Opens the listening socket; gives the port. Throws ServerError.
    int bind();
    // Answers requests until stop(); call after bind().
    void run();
    // Ends run() from any thread.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Writes log lines to standard error, whole.
UpdateServer::Log standardErrorLog();

} // namespace quivandra::server

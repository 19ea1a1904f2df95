// quivandra-update-server: serves one catalog folder to the program's updates over HTTP.
#include "update-server/update_server.h"

#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#if !defined(QUIVANDRA_DEFAULT_CATALOG) || !defined(QUIVANDRA_DEFAULT_UPDATE_SERVER)                         \
    || !defined(QUIVANDRA_DEFAULT_IMAGE_HOST) || !defined(QUIVANDRA_DEFAULT_HTTP_USER)                       \
    || !defined(QUIVANDRA_DEFAULT_HTTP_PASSWORD)
#error "the build passes the catalog folder and the program's server settings as defaults"
#endif

namespace {

using namespace quivandra;

// Exit status for a bad command line, returned by usage().
constexpr int kUsageExit = 2;
constexpr const char* kUserVariable = "QUIVANDRA_SERVER_USER";
constexpr const char* kPasswordVariable = "QUIVANDRA_SERVER_PASSWORD";

const char* const kUsage
    = "uso: quivandra-update-server [--catalog CARPETA] [--host DIRECCIÓN] [--port PUERTO] [--prefix "
      "/RUTA/]\n"
      "                             [--image-prefix /RUTA/] [--images CARPETA] [--user USUARIO]\n"
      "                             [--password CLAVE]\n"
      "  Sin opciones sirve el catálogo de muestra en la dirección del servidor de actualizaciones del\n"
      "  programa. --port 0 escoge un puerto libre. Las credenciales se pueden dar también en las\n"
      "  variables QUIVANDRA_SERVER_USER y QUIVANDRA_SERVER_PASSWORD, así no se ven en la lista de\n"
      "  procesos. --images sirve los dibujos de los botones de CARPETA/NOMBRE.gif en vez de dibujarlos.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return kUsageExit;
}

// Both must be paths: "/" at the start and at the end.
std::string pathPrefix(std::string path)
{
    // Example: "upd" becomes "/upd/", and an empty text becomes "/".
    if (!path.starts_with('/'))
        path.insert(path.begin(), '/');
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

std::string urlPath(const char* address)
{
    return pathPrefix(QUrl(QString::fromUtf8(address)).path().toStdString());
}

// Built-in settings come first, then the two environment variables override the credentials.
// parse() starts from this result, so command-line options override both.
server::ServerOptions defaults()
{
    const QUrl updateServer(QString::fromUtf8(QUIVANDRA_DEFAULT_UPDATE_SERVER));
    server::ServerOptions o;
    o.catalogFolder = QStringLiteral(QUIVANDRA_DEFAULT_CATALOG);
    o.host = updateServer.host().toStdString();
    // The update server's URL may carry no port; port(80) falls back to the HTTP default in that
    // case.
    o.port = updateServer.port(80);
    o.prefix = urlPath(QUIVANDRA_DEFAULT_UPDATE_SERVER);
    o.imagePrefix = urlPath(QUIVANDRA_DEFAULT_IMAGE_HOST);
    o.user = QUIVANDRA_DEFAULT_HTTP_USER;
    o.password = QUIVANDRA_DEFAULT_HTTP_PASSWORD;
    if (const char* user = std::getenv(kUserVariable))
        o.user = user;
    if (const char* password = std::getenv(kPasswordVariable))
        o.password = password;
    return o;
}

// Accepts only a whole decimal number from 0 to 65535. An empty text, trailing characters or an
// out-of-range value leaves `port` untouched. 0 is allowed and asks bind() for any free port.
bool parsePort(const std::string& text, int& port)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = int(value);
    return true;
}

// Every option takes a value, so a lone option at the end makes the command line invalid. A
// repeated option keeps its last value.
std::optional<server::ServerOptions> parse(int argc, char** argv)
{
    server::ServerOptions o = defaults();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        // An empty --host or an invalid --port fails its condition and falls through the chain to
        // the final else. That rejects the whole command line.
        if (option == "--catalog")
            o.catalogFolder = QFile::decodeName(value.c_str());
        else if (option == "--images")
            o.picturesFolder = QFile::decodeName(value.c_str());
        else if (option == "--host" && !value.empty())
            o.host = value;
        else if (option == "--port" && parsePort(value, o.port))
            continue;
        else if (option == "--prefix")
            o.prefix = pathPrefix(value);
        else if (option == "--image-prefix")
            o.imagePrefix = pathPrefix(value);
        else if (option == "--user")
            o.user = value;
        else if (option == "--password")
            o.password = value;
        else
            return std::nullopt;
    }
    // Basic authentication cannot carry a user name holding ":" or an empty one.
    if (o.user.empty() || o.user.find(':') != std::string::npos) {
        std::fputs("quivandra-update-server: el usuario no puede estar vacío ni contener «:»\n", stderr);
        return std::nullopt;
    }
    return o;
}

// Drawing the button pictures needs a GUI application; the server never shows a window.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only critical and fatal messages are printed; all other Qt messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quivandra-update-server: %s\n", qPrintable(message.simplified()));
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<server::ServerOptions> options = parse(argc, argv);
    if (!options)
        return usage();

    // Ctrl+C and SIGTERM end the server through a thread of their own, blocked everywhere else;
    // SIGUSR1 is how main() wakes that thread when the server ended by itself.
    sigset_t stopSignals;
    // The mask is set before the GUI application and the server create their threads, so every
    // thread inherits it. Only sigwait() in the waiter thread then receives these signals.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<QGuiApplication> app;
    // The GUI application is created only when the server draws the pictures itself. The offscreen
    // platform is forced unless the environment already names one.
    if (options->picturesFolder.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietMessages);
        app = std::make_unique<QGuiApplication>(argc, argv);
    }

    try {
        // Construction reads the catalog folder. A faulty catalog throws, and the outer catch
        // reports it and exits with status 1.
        server::UpdateServer updateServer(*options, server::standardErrorLog());
        // The address is printed after bind() so that "--port 0" shows the port actually chosen.
        const int port = updateServer.bind();
        const std::string base = "http://" + options->host + ":" + std::to_string(port);
        std::fprintf(stderr,
            "quivandra-update-server: sirviendo %s en %s%s (botones en %simagenes/botones/)\n",
            qPrintable(options->catalogFolder), base.c_str(), options->prefix.c_str(),
            (base + options->imagePrefix).c_str());
        std::fflush(stderr);

        // The waiter thread stops the server on the first signal it receives. After a SIGUSR1 from
        // main() the server has already returned from run().
        std::thread signalWaiter([&] {
            int received = 0;
            sigwait(&stopSignals, &received);
            updateServer.stop();
        });
        int status = 0;
        try {
            // run() blocks until stop() is called or the network fails; a failure throws and gives
            // exit status 1.
            updateServer.run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quivandra-update-server: %s\n", e.what());
            status = 1;
        }
        // Wakes the waiter thread so that join() returns when run() ended without a signal.
        pthread_kill(signalWaiter.native_handle(), SIGUSR1);
        signalWaiter.join();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quivandra-update-server: %s\n", e.what());
        return 1;
    }
}

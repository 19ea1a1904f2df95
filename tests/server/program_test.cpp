// The built quivandra-update-server as an operator runs it.
#include "server_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

using namespace quivandra::test;

namespace {

// Starts the built server executable with the given arguments and environment, and returns the
// address of the process it was given.
QProcess* start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    // The executable path comes from a build definition.
    process.start(QStringLiteral(QUIVANDRA_UPDATE_SERVER_EXE), arguments);
    return &process;
}

// Reads standard error until the start-up line names the port.
int waitForPort(QProcess& process, QByteArray& err)
{
    // With --port 0, the real port is known only from this start-up line, so the first digit group
    // is captured.
    static const QRegularExpression address(QStringLiteral("en http://127\\.0\\.0\\.1:(\\d+)/quivandra/"));
    // Up to 100 rounds of 100 ms, about ten seconds. Standard error is collected across rounds,
    // since the line can arrive in pieces.
    for (int i = 0; i < 100; ++i) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
        const auto match = address.match(QString::fromUtf8(err));
        if (match.hasMatch())
            return match.captured(1).toInt();
        // Stops early if the program has exited. The 0 returned then marks failure, and err holds
        // what the program printed.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    return 0;
}

TEST(Program, TakesItsCredentialsFromTheEnvironmentAndStopsOnSigterm)
{
    CatalogFolder catalog;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These replace the fixture's kUser and kPassword, which is why they get 401 below.
    environment.insert(QStringLiteral("QUIVANDRA_SERVER_USER"), QStringLiteral("otro"));
    environment.insert(QStringLiteral("QUIVANDRA_SERVER_PASSWORD"), QStringLiteral("de entorno"));
    QProcess process;
    start(process,
        { QStringLiteral("--catalog"), catalog.path(), QStringLiteral("--port"), QStringLiteral("0") },
        environment);
    QByteArray err;
    const int port = waitForPort(process, err);
    ASSERT_GT(port, 0) << err.toStdString();

    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/quivandra/";
    EXPECT_EQ(rawGet(base + "connect.txt", { basicAuthorization("otro", "de entorno") }).status, 200);
    EXPECT_EQ(rawGet(base + "connect.txt", { basicAuthorization(kUser, kPassword) }).status, 401);
    EXPECT_EQ(rawGet(base + "upd/update_juego.php?u_id=3", { basicAuthorization("otro", "de entorno") }).body,
        "10-@F_CAMPO@-D\xE9"
        "cimo-@F_REGISTRO@-\r\n");
    EXPECT_EQ(
        rawGet("http://127.0.0.1:" + std::to_string(port) + "/imagenes/botones/circulo.gif").status, 200);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // Collects what was written after the port line, including the request log.
    err += process.readAllStandardError();
    EXPECT_TRUE(err.contains("GET /quivandra/connect.txt 200 4\n")) << err.toStdString();
    // The password taken from the environment must never be printed.
    EXPECT_FALSE(err.contains("de entorno"));
}

struct RefusalCase {
    const char* what;
    QStringList arguments;
    int exitCode;
    const char* message;
};

TEST(Program, RefusesBadOptionsAndAFaultyCatalogWithAClearMessage)
{
    CatalogFolder faulty;
    // The second line has a non-numeric ID, which must be reported as plataformas.txt:2.
    faulty.write("plataformas.txt", "1\tPlayStation\nx\tPC\n");
    const QString missing = faulty.path() + QStringLiteral("/no-existe");
    // Option errors exit with code 2 and a usage hint. Catalog errors exit with code 1 and name
    // the file at fault.
    const std::vector<RefusalCase> cases = {
        { "unknown option", { QStringLiteral("--verbose") }, 2, "uso: quivandra-update-server" },
        { "option without value", { QStringLiteral("--port") }, 2, "uso:" },
        { "port out of range", { QStringLiteral("--port"), QStringLiteral("70000") }, 2, "uso:" },
        { "user with a colon", { QStringLiteral("--user"), QStringLiteral("a:b") }, 2,
            "no puede estar vacío ni contener" },
        { "faulty catalog",
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--catalog"), faulty.path() }, 1,
            "plataformas.txt:2: ID no válido «x»" },
        { "missing catalog",
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--catalog"), missing }, 1,
            "juegos.txt: no se puede leer" },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        start(process, c.arguments, QProcessEnvironment::systemEnvironment());
        // Every case must end the program by itself instead of leaving it serving.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
}

} // namespace

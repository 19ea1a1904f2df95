/*
 * Tests how data reach disk. saveDataFile must replace a file whole and, when a write fails, leave
 * the old file with nothing beside it. TBD::DownloadURL_NOCache must save a complete resource or
 * create no file. A local HTTP server supplies the download, and a lowered file-size limit makes a
 * write fail partway.
 */
#include "online/stored_files.h"
#include "support/db_fixture.h"
#include "support/http_server.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

namespace {

using namespace quivandra;
using quivandra::test::HttpAnswer;
using quivandra::test::HttpServer;

// The "<no file>" marker makes a missing file show up as a plain mismatch.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

TEST(SaveDataFileTest, ReplacesTheWholeFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hr.thp");
    saveDataFile(path, "una p\xE1gina larga\r\n\r\n");
    saveDataFile(path, "corta\r\n");
    EXPECT_EQ(contents(path), "corta\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "hr.thp" });
}

TEST(SaveDataFileTest, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("btns.dat");
    saveDataFile(path, "cruz\r\n");

    // A file size limit makes the write itself fail half-way, whoever runs the test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // The 1000-byte save below exceeds this 64-byte limit. With SIGXFSZ ignored, the write fails
    // with an error instead of the signal ending the process.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(saveDataFile(path, std::string(1000, 'x')), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(contents(path), "cruz\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "btns.dat" });
    // A path through missing folders throws too.
    EXPECT_THROW(saveDataFile(dir.filePath("no/existe/hp.thp"), "x"), std::runtime_error);
}

TEST(DownloadNoCacheTest, SavesTheWholeResourceOrNothing)
{
    QTemporaryDir dir;
    HttpServer server;
    QByteArray body;
    // Values 0 to 250 repeat, so the body holds NUL and bytes above 127 and must come back byte
    // for byte.
    for (int i = 0; i < 2500; ++i)
        body.append(static_cast<char>(i % 251));
    server.setAnswer("/dat/foto.gif", HttpAnswer::ok(body));
    const TBD bd(test::testSettings());

    const QString saved = dir.filePath("foto.gif");
    bd.DownloadURL_NOCache(server.url("dat/foto.gif"), saved);
    EXPECT_EQ(contents(saved), body);

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // A port just released by a closed listener most likely has nothing on it, so the download
    // cannot connect.
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const QString missing = dir.filePath("nada.gif");
    bd.DownloadURL_NOCache(QStringLiteral("http://127.0.0.1:%1/x.gif").arg(closedPort), missing);
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace

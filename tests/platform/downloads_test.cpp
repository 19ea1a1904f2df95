/*
 * Checks the two download calls of Downloader against a local HttpServer fixture.
 * downloadUrlToFile reports success as a bool and leaves no file behind on any failure.
 * downloadNoCache writes whatever body arrived, even for error answers or a broken transfer. It
 * keeps an existing file when no answer came at all, and throws when the file cannot be created.
 * Each test gets a fresh temporary folder and server, and folderEntries() shows that no partial or
 * temporary files stay beside the target.
 */
#include "platform/downloads.h"
#include "support/http_server.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using quivandra::platform::DownloadTimeouts;
using quivandra::platform::Downloader;
using quivandra::test::HttpAnswer;
using quivandra::test::HttpServer;
using namespace std::chrono_literals;

// Produces a body of the given size whose bytes run through every value from 0 to 255. Any
// download step that treats the data as text or stops at a NUL would then change the saved file.
QByteArray binaryBody(int size)
{
    QByteArray body;
    for (int i = 0; i < size; ++i)
        body.append(static_cast<char>((i * 7 + i / 256) % 256)); // NULs, CRs and LFs included
    return body;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A readable marker stands in for a missing file, so that an absent file can never compare
    // equal to an expected empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // ASSERT_TRUE inside a void helper only returns from this helper, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A loopback port on which nothing listens.
QString refusedUrl()
{
    // Listening on port 0 lets the system choose a free port. Closing the server right away leaves
    // that port with no listener, so a connection to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/pic.gif").arg(port);
}

class DownloadTest : public testing::Test {
protected:
    QString target() const { return m_dir.filePath("pic.gif"); }
    // QDir sorts by name by default, so the expected lists in the tests can be written in a fixed
    // order.
    QStringList folderEntries() const { return QDir(m_dir.path()).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    HttpServer m_server;
    // Both download calls share this one Downloader with fixed timeouts, so the stalled transfer
    // test ends within seconds.
    Downloader m_downloader{DownloadTimeouts{5s, 1s}};
};

TEST_F(DownloadTest, BothDownloadsSaveTheWholeResource)
{
    const QByteArray body = binaryBody(2500);
    m_server.setAnswer("/pic.gif", HttpAnswer::ok(body, {"Content-Type: image/gif"}));

    EXPECT_TRUE(m_downloader.downloadUrlToFile(m_server.url("pic.gif"), target()));
    EXPECT_EQ(contents(target()), body);

    const QString second = m_dir.filePath("second.gif");
    m_downloader.downloadNoCache(m_server.url("pic.gif"), second);
    EXPECT_EQ(contents(second), body);
    // Exactly these two names means neither download left a temporary or partial file next to its
    // target.
    EXPECT_EQ(folderEntries(), QStringList({"pic.gif", "second.gif"}));
}

TEST_F(DownloadTest, NoCacheRequestAsksPastEveryCache)
{
    m_server.setAnswer("/dat/x.gif?v=1", HttpAnswer::ok("gif"));
    m_downloader.downloadNoCache(m_server.url("dat/x.gif?v=1"), target());

    ASSERT_EQ(m_server.requests().size(), 1);
    const QByteArray head = m_server.requests().first().head;
    EXPECT_TRUE(head.startsWith("GET /dat/x.gif?v=1 HTTP/1.1\r\n")) << head.constData();
    for (const char* line : {"User-Agent: MyApp\r\n", "Cache-Control: no-cache\r\n", "Pragma: no-cache\r\n"})
        EXPECT_TRUE(head.contains(line)) << line << " missing in\n" << head.constData();
}

TEST_F(DownloadTest, AnyAnswerButASuccessIsSavedOnlyByTheNoCacheDownload)
{
    const struct {
        HttpAnswer answer;
        QByteArray body;
    } cases[] = {
        {HttpAnswer::make(404, "Not Found", "<h1>no such picture</h1>"), "<h1>no such picture</h1>"},
        {HttpAnswer::make(500, "Internal Server Error", "boom"), "boom"},
        {HttpAnswer::make(302, "Found", "moved", {"Location: /other.gif"}), "moved"},
    };
    // If the 302 were followed, this body would be saved and a request for /other.gif would be
    // recorded. The check on request targets at the end of the test rules that out.
    m_server.setAnswer("/other.gif", HttpAnswer::ok("redirection followed"));
    for (const auto& c : cases) {
        m_server.setAnswer("/pic.gif", c.answer);
        // Removing the target first lets a failed downloadUrlToFile be judged by an empty folder.
        QFile::remove(target());
        EXPECT_FALSE(m_downloader.downloadUrlToFile(m_server.url("pic.gif"), target()));
        // Joining the entries into the failure message shows which stray files were left.
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();

        m_downloader.downloadNoCache(m_server.url("pic.gif"), target());
        // For 404, 500 and 302 alike, the no-cache download saves the error body unchanged.
        EXPECT_EQ(contents(target()), c.body);
    }
    for (const auto& request : m_server.requests())
        EXPECT_EQ(request.target, "/pic.gif");
}

TEST_F(DownloadTest, AddressThatCannotBeOpenedWritesNothingAndKeepsAnOldFile)
{
    const QString localFile = m_dir.filePath("local.txt");
    writeFile(localFile, "local data");
    // Five addresses that never reach the server's HTTP handler: a refused port, a local file, two
    // non-HTTP schemes aimed at the live server port, and text that is not a URL at all.
    const QString urls[] = {
        refusedUrl(),
        "file://" + localFile,
        QStringLiteral("ftp://127.0.0.1:%1/pic.gif").arg(m_server.port()),
        QStringLiteral("gopher://127.0.0.1:%1/pic.gif").arg(m_server.port()),
        "no address at all",
    };
    for (const QString& url : urls) {
        QFile::remove(target());
        m_downloader.downloadNoCache(url, target());
        EXPECT_FALSE(QFile::exists(target())) << url.toStdString();

        // With an existing file in place, a failed no-cache download must leave its contents
        // untouched.
        writeFile(target(), "old");
        m_downloader.downloadNoCache(url, target());
        EXPECT_EQ(contents(target()), "old") << url.toStdString();

        QFile::remove(target());
        EXPECT_FALSE(m_downloader.downloadUrlToFile(url, target())) << url.toStdString();
        EXPECT_FALSE(QFile::exists(target())) << url.toStdString();
    }
    EXPECT_EQ(folderEntries(), QStringList{"local.txt"});
    // An empty request log proves that the ftp and gopher URLs never got to the server as HTTP
    // requests.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(DownloadTest, ConnectionClosedBeforeAnyAnswerWritesNothing)
{
    // An empty raw answer with close set makes the server drop the connection without sending a
    // single byte.
    HttpAnswer nothing{""};
    nothing.close = true;
    m_server.setAnswer("/pic.gif", nothing);
    writeFile(target(), "old");
    m_downloader.downloadNoCache(m_server.url("pic.gif"), target());
    EXPECT_EQ(contents(target()), "old");
}

TEST_F(DownloadTest, BrokenTransferKeepsWhatArrivedOnlyInTheNoCacheDownload)
{
    const QByteArray body = binaryBody(2500);
    HttpAnswer dropped = HttpAnswer::ok(body);
    // raw holds the headers followed by the 2500-byte body. Cutting 1500 bytes before the end
    // therefore delivers the headers plus the first 1000 body bytes, which is body.left(1000).
    dropped.cutAt = dropped.raw.size() - 1500;
    dropped.dropAtCut = true;
    // Headers and then silence: the low-speed limit gives up; nothing of the body arrived.
    HttpAnswer stalled = dropped;
    // Cutting at raw.size() minus body.size() sends exactly the headers. Then the server waits 30
    // s instead of closing.
    stalled.cutAt = stalled.raw.size() - body.size();
    stalled.dropAtCut = false;
    stalled.stallMs = 30000;

    const struct {
        HttpAnswer answer;
        QByteArray arrived;
    } cases[] = {{dropped, body.left(1000)}, {stalled, ""}};
    for (const auto& c : cases) {
        m_server.setAnswer("/pic.gif", c.answer);
        QFile::remove(target());
        EXPECT_FALSE(m_downloader.downloadUrlToFile(m_server.url("pic.gif"), target()));
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();

        writeFile(target(), "old");
        m_downloader.downloadNoCache(m_server.url("pic.gif"), target());
        EXPECT_EQ(contents(target()), c.arrived);
        // The old file is replaced by the partial or empty body, and no extra file remains.
        EXPECT_EQ(folderEntries(), QStringList{"pic.gif"});
    }
}

TEST_F(DownloadTest, FileThatCannotBeSaved)
{
    m_server.setAnswer("/pic.gif", HttpAnswer::ok("gif"));
    const QString missingFolder = m_dir.filePath("btns/pic.gif");
    EXPECT_FALSE(m_downloader.downloadUrlToFile(m_server.url("pic.gif"), missingFolder));
    // Into a folder that does not exist, downloadUrlToFile returns false, while downloadNoCache
    // throws std::runtime_error.
    EXPECT_THROW(m_downloader.downloadNoCache(m_server.url("pic.gif"), missingFolder),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(missingFolder));
}

} // namespace

#include "online/http_client.h"
#include "online/server_answers.h"
#include "support/http_server.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

namespace {

using quivandra::ClientRole;
using quivandra::HttpClient;
using quivandra::HttpError;
using quivandra::platform::DownloadTimeouts;
using quivandra::test::HttpAnswer;
using quivandra::test::HttpServer;
using namespace std::chrono_literals;

class HttpClientTest : public testing::Test {
protected:
    std::string url(const QString& path) const { return m_server.url(path).toStdString(); }
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(m_server.port()) + "\r\n"; }

    // The status code the failing request carried, or -1 when it did not fail.
    static int failureCode(HttpClient& client, const std::string& address)
    {
        try {
            client.get(address);
        } catch (const HttpError& e) {
            return e.code();
        }
        return -1;
    }

    HttpServer m_server;
};

TEST_F(HttpClientTest, EachClientSendsExactlyItsHeadersInOrder)
{
    m_server.setAnswer("/upd/update_truco.php?u_act=14/03/2024", HttpAnswer::ok("x"));
    const QByteArray accept = "Accept: text/html, text/*\r\n";
    const QByteArray agent = "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    const QByteArray auth = "Authorization: Basic dXN1YXJpbzpjbGF2ZQ==\r\n";
    const QByteArray line = "GET /upd/update_truco.php?u_act=14/03/2024 HTTP/1.1\r\n";

    HttpClient actualizador(ClientRole::actualizador);
    actualizador.setCredentials("usuario", "clave");
    HttpClient update(ClientRole::update);
    update.setCredentials("usuario", "clave");
    HttpClient anonymous(ClientRole::update);
    for (HttpClient* client : { &actualizador, &update, &anonymous })
        EXPECT_EQ(client->get(url("upd/update_truco.php?u_act=14/03/2024")), "x");

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(
        requests[0].head, line + host() + accept + agent + "Content-Type: text/html\r\n" + auth + "\r\n");
    EXPECT_EQ(requests[1].head, line + host() + accept + agent + auth + "\r\n");
    EXPECT_EQ(requests[2].head, line + host() + accept + agent + "\r\n");
}

TEST_F(HttpClientTest, StatusCodesAndTheConnectionKeptAcrossThem)
{
    m_server.setAnswer("/ok", HttpAnswer::ok("cuerpo"));
    m_server.setAnswer("/vacio", HttpAnswer::make(204, "No Content", ""));
    m_server.setAnswer("/falta", HttpAnswer::make(404, "Not Found", "<html>no está</html>"));
    m_server.setAnswer("/movido", HttpAnswer::make(302, "Found", "", { "Location: /ok" }));

    HttpClient client(ClientRole::actualizador);
    EXPECT_EQ(client.responseCode(), 0);
    EXPECT_EQ(client.get(url("ok")), "cuerpo");
    EXPECT_EQ(client.responseCode(), 200);
    EXPECT_EQ(client.get(url("vacio")), "");
    EXPECT_EQ(client.responseCode(), 204);

    try {
        client.get(url("falta"));
        FAIL() << "a 404 must fail";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.code(), 404);
        EXPECT_EQ(e.reason(), "Not Found");
        EXPECT_NE(std::string(e.what()).find("404 Not Found"), std::string::npos);
    }
    EXPECT_EQ(client.responseCode(), 404);

    // A redirection fails like any other status and its target is never asked for.
    EXPECT_EQ(failureCode(client, url("movido")), 302);
    EXPECT_EQ(client.responseCode(), 302);

    EXPECT_EQ(client.get(url("ok")), "cuerpo");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[4].target, "/ok");
    EXPECT_EQ(m_server.connectionCount(), 1);
}

TEST_F(HttpClientTest, ClosedConnectionsAreOpenedAgain)
{
    HttpAnswer closing = HttpAnswer::ok("a", { "Connection: close" });
    m_server.enqueue(closing);
    m_server.enqueue(HttpAnswer { "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nb" });
    m_server.enqueue(HttpAnswer::ok("c"));

    HttpClient client(ClientRole::update);
    EXPECT_EQ(client.get(url("1")), "a");
    EXPECT_EQ(client.get(url("2")), "b");
    EXPECT_EQ(client.get(url("3")), "c");
    EXPECT_EQ(m_server.connectionCount(), 3);
}

TEST_F(HttpClientTest, DroppedConnectionKeepsTheCodeOfTheLastStatusLineRead)
{
    HttpClient client(ClientRole::update);
    HttpAnswer notFound = HttpAnswer::make(404, "Not Found", "");
    notFound.close = true;
    m_server.enqueue(notFound);
    EXPECT_EQ(failureCode(client, url("a")), 404);

    // Dropped before any status line, on a fresh connection (a reused one that closes before
    // answering is simply tried again): a network error, and the code stays from before.
    HttpAnswer silent = HttpAnswer::ok("nunca");
    silent.cutAt = 0;
    silent.dropAtCut = true;
    m_server.enqueue(silent);
    EXPECT_EQ(failureCode(client, url("b")), 0);
    EXPECT_EQ(client.responseCode(), 404);

    // Dropped in the middle of the body: the request fails, but its status line was read.
    HttpAnswer broken = HttpAnswer::ok(QByteArray(100, 'x'));
    broken.cutAt = broken.raw.size() - 50;
    broken.dropAtCut = true;
    m_server.enqueue(broken);
    EXPECT_EQ(failureCode(client, url("c")), 0);
    EXPECT_EQ(client.responseCode(), 200);

    // Dropped in the middle of the header lines: the answer never ended, so it is no answer.
    m_server.enqueue(notFound);
    EXPECT_EQ(failureCode(client, url("c2")), 404);
    HttpAnswer cutHead = HttpAnswer::ok("nuevo");
    cutHead.cutAt = 20;
    cutHead.dropAtCut = true;
    m_server.enqueue(cutHead);
    EXPECT_EQ(failureCode(client, url("c3")), 0);
    EXPECT_EQ(client.responseCode(), 200);

    // The client recovers on a fresh connection.
    m_server.enqueue(HttpAnswer::ok("bien"));
    EXPECT_EQ(client.get(url("d")), "bien");
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAddressesAreRequested)
{
    HttpClient client(ClientRole::actualizador);
    for (const std::string address :
        { "ftp://127.0.0.1/connect.txt", "file:///etc/passwd", "connect.txt", "" })
        EXPECT_EQ(failureCode(client, address), 0) << address;
    EXPECT_TRUE(m_server.requests().isEmpty());
    m_server.setAnswer("/x", HttpAnswer::ok("y"));
    EXPECT_EQ(client.get("HTTP://127.0.0.1:" + std::to_string(m_server.port()) + "/x"), "y");
}

TEST_F(HttpClientTest, AStalledAnswerFailsTheRequest)
{
    HttpAnswer stalled = HttpAnswer::ok("lento");
    stalled.cutAt = 5;
    stalled.stallMs = 20000;
    m_server.enqueue(stalled);
    HttpClient client(ClientRole::update, DownloadTimeouts { 5s, 1s });
    EXPECT_EQ(failureCode(client, url("connect.txt")), 0);
}

} // namespace

namespace {

// An https server of the openssl tool, serving the files of a folder with a certificate made
// for 127.0.0.1.
class TlsServer {
public:
    TlsServer()
    {
        const QString key = m_dir.filePath("key.pem");
        m_certificate = m_dir.filePath("cert.pem");
        QProcess request;
        request.start("openssl",
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", m_certificate });
        if (!request.waitForFinished(30000) || request.exitCode() != 0)
            return;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        m_server.setWorkingDirectory(m_dir.path());
        m_server.start("openssl",
            { "s_server", "-quiet", "-accept", QString::number(m_port), "-cert", m_certificate, "-key", key,
                "-WWW" });
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        m_port = 0;
    }
    ~TlsServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    bool ready() const { return m_port != 0; }
    void serve(const QString& name, const QByteArray& body)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
    }
    std::string url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(path).toStdString();
    }
    std::string certificate() const { return m_certificate.toStdString(); }

private:
    QTemporaryDir m_dir;
    QString m_certificate;
    QProcess m_server;
    quint16 m_port = 0;
};

TEST(HttpsTest, AnHttpsServerIsReachedAndItsCertificateChecked)
{
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        GTEST_SKIP() << "the openssl tool is not installed";
    TlsServer server;
    ASSERT_TRUE(server.ready());
    server.serve("connect.txt", "conectado");

    HttpClient trusting(ClientRole::update);
    trusting.setCredentials("usuario", "clave");
    trusting.setCertificateAuthorities(server.certificate());
    EXPECT_EQ(trusting.get(server.url("connect.txt")), "conectado");
    EXPECT_EQ(trusting.responseCode(), 200);

    // A certificate nobody vouches for is refused.
    HttpClient strict(ClientRole::update);
    EXPECT_THROW(strict.get(server.url("connect.txt")), HttpError);
}

} // namespace

namespace {

TEST_F(HttpClientTest, AFiftyMegabyteAnswerArrivesWholeAndIsCutIntoRecords)
{
    // A record answer far larger than any real one: the body arrives whole and the cutting
    // neither loses nor invents a record.
    constexpr int kRecords = 400000;
    QByteArray body;
    body.reserve(52 * 1024 * 1024);
    const QByteArray text(100, 'x');
    for (int i = 1; i <= kRecords; ++i)
        body += QByteArray::number(i) + "-@F_CAMPO@-" + text + "-@F_REGISTRO@-\r\n";
    ASSERT_GT(body.size(), 50 * 1000 * 1000);
    m_server.setAnswer("/grande", HttpAnswer::ok(body));
    HttpClient client(ClientRole::update);
    const std::string received = client.get(url("grande"));
    EXPECT_EQ(received.size(), static_cast<std::size_t>(body.size()));
    EXPECT_EQ(client.responseCode(), 200);
    const std::string normalized = quivandra::normalizeLines(received);
    const auto records = quivandra::splitRecords(normalized); // views into `normalized`
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(quivandra::readNumber(quivandra::splitFields(records.back())[0]), kRecords);
}

} // namespace

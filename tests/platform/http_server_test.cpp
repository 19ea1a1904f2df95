/*
 * Tests the HttpServer fixture by talking raw HTTP over sockets. It covers queued answers taking
 * priority over per-target ones, closing versus keeping connections, 404 for unknown targets, and
 * exact recording of every request with its connection number.
 */
#include "support/http_server.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using quivandra::test::HttpAnswer;
using quivandra::test::HttpServer;

// Reads until the peer has sent `size` bytes or closed.
QByteArray readUpTo(QTcpSocket& socket, qsizetype size)
{
    QByteArray data;
    // Stops once enough bytes have arrived, or after 3 s of silence or a closed peer, so a short
    // reply returns early instead of hanging.
    while (data.size() < size && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(3000)))
        data += socket.readAll();
    return data;
}

// The fixture itself, since the client tests judge their requests by what it records.
TEST(HttpServerFixture, RecordsExactRequestsAndKeepsOrClosesConnectionsAsAnswered)
{
    HttpServer server;
    const HttpAnswer kept = HttpAnswer::ok("first");
    HttpAnswer closing = HttpAnswer::make(200, "OK", "second", {"Connection: close"});
    server.setAnswer("/a.txt", kept);
    server.enqueue(closing); // the queue goes before the answer set for the target

    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", server.port());
    ASSERT_TRUE(socket.waitForConnected(3000));
    const QByteArray post = "POST /upd?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nbody";
    const QByteArray get = "GET /a.txt HTTP/1.1\r\nHost: h\r\nX-Odd:  spaced \r\n\r\n";
    socket.write(post);
    // Asking for one byte more than the answer holds would catch any extra byte sent after it. The
    // loop still ends because the server closes the socket.
    EXPECT_EQ(readUpTo(socket, closing.raw.size() + 1), closing.raw);
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);

    QTcpSocket again;
    again.connectToHost("127.0.0.1", server.port());
    ASSERT_TRUE(again.waitForConnected(3000));
    again.write(get);
    // The same connection serves the same kept answer twice, so a plain answer must not close it.
    EXPECT_EQ(readUpTo(again, kept.raw.size()), kept.raw);
    again.write(get);
    EXPECT_EQ(readUpTo(again, kept.raw.size()), kept.raw);
    again.write("GET /elsewhere HTTP/1.1\r\n\r\n");
    // Twelve bytes is exactly the length of "HTTP/1.1 404".
    EXPECT_TRUE(readUpTo(again, 12).startsWith("HTTP/1.1 404"));

    // Waits until all four requests are recorded before reading the log.
    ASSERT_TRUE(server.waitForRequests(4));
    const auto requests = server.requests();
    // The recorded head ends at the blank line; the four bytes of "body" are stored apart.
    EXPECT_EQ(requests[0].head, post.left(post.size() - 4));
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/upd?x=1");
    EXPECT_EQ(requests[0].body, "body");
    // The head is kept byte for byte, including the doubled spaces in the X-Odd header.
    EXPECT_EQ(requests[1].head, get);
    EXPECT_EQ(requests[2].head, get);
    EXPECT_EQ(requests[0].connection, 1);
    // Requests on the second socket all carry connection number 2, so a connection kept alive is
    // not counted again.
    EXPECT_EQ(requests[1].connection, 2);
    EXPECT_EQ(requests[3].connection, 2);
    EXPECT_EQ(server.connectionCount(), 2);
}

} // namespace

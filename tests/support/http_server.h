#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quivandra::test {

// One canned answer, sent byte for byte.
struct HttpAnswer {
    QByteArray raw;          // status line, headers, empty line and body
    qsizetype cutAt = -1;    // where to pause or drop (a byte offset into raw); -1: nowhere
    int stallMs = 0;         // pause this long at the cut; the server's destructor ends it early
    bool dropAtCut = false;  // close the connection at the cut instead of sending the rest
    // Close the connection after the answer. Also done when the answer speaks HTTP/1.0, says
    // "Connection: close", or has a body with neither Content-Length nor Transfer-Encoding.
    bool close = false;

    // A well-formed HTTP/1.1 answer with Content-Length; extra header lines ("Name: value")
    // follow it in the order given.
    static HttpAnswer make(int status, const QByteArray& reason, const QByteArray& body,
                           const QList<QByteArray>& headers = {});
    static HttpAnswer ok(const QByteArray& body, const QList<QByteArray>& headers = {});
};

struct RecordedRequest {
    QByteArray head;    // request line and header lines with the closing empty line, exact bytes
    QByteArray method;
    QByteArray target;  // as on the request line: path and query
    QByteArray body;    // read by Content-Length
    int connection = 0; // 1 for the first accepted TCP connection, 2 for the next...
};

// A loopback HTTP/1.1 server on 127.0.0.1 and a free port, one thread per connection.
// Answers come first from the queue, then from the answer set for the request's target, else
// a 404. Every wait is bounded, and the destructor stops everything and joins.
class HttpServer final {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/" + path
    QString url(const QString& path = {}) const;

    // Used for every request whose target (path and query) is exactly this.
    void setAnswer(const QByteArray& target, const HttpAnswer& answer);
    // Used once, by the next request whatever its target.
    void enqueue(const HttpAnswer& answer);

    QList<RecordedRequest> requests() const;
    int connectionCount() const;
    // True once at least count requests have been recorded.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    void acceptLoop();
    void serve(int fd, int connection);
    HttpAnswer answerFor(const QByteArray& target);
    bool sendAll(int fd, const char* data, qsizetype length);
    void pause(int ms);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<QByteArray, HttpAnswer> m_answers;
    std::deque<HttpAnswer> m_queue;
    QList<RecordedRequest> m_requests;
    int m_connections = 0;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

} // namespace quivandra::test

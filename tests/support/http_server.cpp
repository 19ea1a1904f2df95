/*
 * Runs a scripted HTTP/1.1 server for tests on a loopback port. The constructor binds and starts
 * an acceptor thread, which gives each accepted connection its own worker running serve. serve
 * parses each request, records it, picks an answer (queue first, then the per-target map, else
 * 404) and writes it, with an optional pause or drop at a byte offset. Every blocking step polls
 * in short slices and rechecks m_stop, so the destructor can stop, wake and join every thread;
 * m_mutex guards the map, queue, request log and connection counter.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace quivandra::test {

namespace {

// Length of each poll slice; it bounds how long any thread takes to notice m_stop.
constexpr int pollMs = 50;

QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().toLower() == name)
            return lines[i].mid(colon + 1).trimmed();
    }
    return {};
}

// Judges from the answer's own bytes whether the client could tell where it ends without a close:
// explicit flag, HTTP/1.0, Connection: close, or a body with no length framing.
bool closesAfter(const HttpAnswer& answer)
{
    if (answer.close)
        return true;
    const qsizetype end = answer.raw.indexOf("\r\n\r\n");
    const QByteArray head = answer.raw.left(end < 0 ? answer.raw.size() : end);
    if (head.startsWith("HTTP/1.0") || headerValue(head, "connection").toLower() == "close")
        return true;
    // The status digits sit at offsets 9 to 11 of "HTTP/1.1 200 OK"; a malformed line gives 0,
    // which is treated as bodiless.
    const int status = head.mid(9, 3).toInt();
    const bool hasBody = status >= 200 && status != 204 && status != 304;
    return hasBody && headerValue(head, "content-length").isEmpty()
           && headerValue(head, "transfer-encoding").isEmpty();
}

} // namespace

HttpAnswer HttpAnswer::make(int status, const QByteArray& reason, const QByteArray& body,
                            const QList<QByteArray>& headers)
{
    // Example: make(404, "Not Found", {}) gives "HTTP/1.1 404 Not Found\r\nContent-Length:
    // 0\r\n\r\n".
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const QByteArray& header : headers)
        raw += header + "\r\n";
    raw += "\r\n" + body;
    return HttpAnswer{raw};
}

HttpAnswer HttpAnswer::ok(const QByteArray& body, const QList<QByteArray>& headers)
{
    return make(200, "OK", body, headers);
}

// Port 0 from zero-initialisation lets the kernel pick a free port, which getsockname reads back;
// any failure closes the socket and throws before a thread exists.
HttpServer::HttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("test server: socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    // Started last, once m_port and m_listener are set, because acceptLoop reads them from its own
    // thread.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

// Order matters: stop and wake waiters, join the acceptor so m_workers stops growing, join workers
// (each sees m_stop within one slice), and close the listener only after nothing polls it.
HttpServer::~HttpServer()
{
    {
        const std::lock_guard lock(m_mutex); // so that a stalled answer cannot miss the wake-up
        m_stop = true;
    }
    m_changed.notify_all();
    m_acceptor.join();
    // The acceptor has ended, so m_workers no longer grows.
    for (std::thread& worker : m_workers)
        worker.join();
    ::close(m_listener);
}

QString HttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port) + path;
}

void HttpServer::setAnswer(const QByteArray& target, const HttpAnswer& answer)
{
    const std::lock_guard lock(m_mutex);
    // Replaces any earlier answer for the same target; requests must match the key byte for byte.
    m_answers[target] = answer;
}

void HttpServer::enqueue(const HttpAnswer& answer)
{
    const std::lock_guard lock(m_mutex);
    m_queue.push_back(answer);
}

QList<RecordedRequest> HttpServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

int HttpServer::connectionCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_connections;
}

bool HttpServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void HttpServer::acceptLoop()
{
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, pollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int connection = 0;
        {
            const std::lock_guard lock(m_mutex);
            // Numbers start at 1 and follow accept order.
            connection = ++m_connections;
        }
        // m_workers is touched only here and, after this thread is joined, in the destructor, so
        // it needs no lock.
        m_workers.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

// Keeps one connection alive: head up to the blank line, then Content-Length body, then the
// answer, repeated. Bytes past one request stay in input, so pipelined requests are answered in
// order.
void HttpServer::serve(int fd, int connection)
{
    QByteArray input;
    char chunk[4096];
    // Reads at most one chunk; false covers peer close, recv error and stopping, each of which
    // ends the connection.
    auto receiveMore = [&]() -> bool {
        while (!m_stop) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, pollMs) <= 0)
                continue;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            input.append(chunk, got);
            return true;
        }
        return false;
    };

    for (;;) {
        qsizetype end = -1;
        while ((end = input.indexOf("\r\n\r\n")) < 0)
            if (!receiveMore())
                return (void)::close(fd);
        RecordedRequest request;
        request.head = input.left(end + 4);
        request.connection = connection;
        const QList<QByteArray> requestLine = request.head.left(request.head.indexOf("\r\n")).split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // A missing or non-numeric Content-Length reads as 0, so only the head is consumed.
        const qsizetype bodyLength = headerValue(request.head, "content-length").toLongLong();
        input.remove(0, end + 4);
        while (input.size() < bodyLength)
            if (!receiveMore())
                return (void)::close(fd);
        request.body = input.left(bodyLength);
        input.remove(0, bodyLength);

        // Chosen before the request is logged, so a test woken by waitForRequests already sees the
        // queue advanced.
        const HttpAnswer answer = answerFor(request.target);
        {
            const std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        m_changed.notify_all();

        // Example: a 100-byte raw with cutAt 40 sends 40 bytes, pauses stallMs, then the other 60
        // unless dropAtCut.
        const qsizetype cut = answer.cutAt < 0 ? answer.raw.size()
                                               : std::min(answer.cutAt, answer.raw.size());
        bool open = sendAll(fd, answer.raw.constData(), cut);
        if (open && answer.cutAt >= 0) {
            pause(answer.stallMs);
            // m_stop is rechecked because pause returns early when the destructor wakes it.
            open = !answer.dropAtCut && !m_stop
                   && sendAll(fd, answer.raw.constData() + cut, answer.raw.size() - cut);
        }
        if (!open || closesAfter(answer))
            return (void)::close(fd);
    }
}

HttpAnswer HttpServer::answerFor(const QByteArray& target)
{
    const std::lock_guard lock(m_mutex);
    if (!m_queue.empty()) {
        HttpAnswer answer = m_queue.front();
        m_queue.pop_front();
        return answer;
    }
    const auto found = m_answers.find(target);
    return found != m_answers.end() ? found->second : HttpAnswer::make(404, "Not Found", {});
}

// Resumes after partial sends; MSG_NOSIGNAL turns a write to a closed peer into an error instead
// of SIGPIPE. False when send fails or stopping leaves bytes unsent.
bool HttpServer::sendAll(int fd, const char* data, qsizetype length)
{
    while (length > 0 && !m_stop) {
        pollfd waiting{fd, POLLOUT, 0};
        if (::poll(&waiting, 1, pollMs) <= 0)
            continue;
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (sent < 0)
            return false;
        data += sent;
        length -= sent;
    }
    return length == 0;
}

// Sleeps up to ms but wakes once m_stop is true; the destructor sets it under m_mutex before
// notifying, so the wake-up cannot be lost.
void HttpServer::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

} // namespace quivandra::test

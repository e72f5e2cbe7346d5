#include "media/IcyTitleReader.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <memory>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A plain socket rather than Qt's: this read is the program's only use of a
// socket of its own, and Qt's network library with what it loads
// (Kerberos, proxy lookup) would cost every run about a megabyte of memory.

namespace {

constexpr qint64 kConnectWithinMs = 600;
constexpr qint64 kSliceMs = 200;  // giveUp() is asked at least this often

class Reader {
public:
    Reader(QDeadlineTimer deadline, const std::function<bool()>& giveUp) : deadline_(deadline), giveUp_(giveUp) {}
    ~Reader()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads exactly `count` bytes (fewer on timeout or close).
    QByteArray take(qint64 count)
    {
        while (buffer_.size() < count && fill()) {
        }
        const QByteArray taken = buffer_.left(count);
        buffer_.remove(0, taken.size());
        return taken;
    }
    // Skips `count` bytes without keeping them.
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (buffer_.isEmpty() && !fill())
                return false;
            const qint64 skipped = std::min<qint64>(count, buffer_.size());
            buffer_.remove(0, skipped);
            count -= skipped;
        }
        return true;
    }
    // The head of the answer, up to the empty line.
    std::optional<QByteArray> head()
    {
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray text = buffer_.left(end);
                buffer_.remove(0, end + 4);
                return text;
            }
            if (buffer_.size() > 64 * 1024 || !fill())
                return std::nullopt;
        }
    }
    bool connect(const QUrl& url, const QByteArray& request)
    {
        // The name lookup takes as long as the resolver does: this runs on
        // a thread of its own, which the end of the program leaves behind
        // past its bound. libVLC has just looked the same host up.
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        const QByteArray port = QByteArray::number(url.port(80));
        if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0)
            return false;
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
        // Capped below the bound the end of the program waits for a read: a
        // station answers a connection well within it.
        const QDeadlineTimer connectBy(std::clamp<qint64>(deadline_.remainingTime(), 1, kConnectWithinMs));
        for (const addrinfo* address = found; address && socket_ < 0 && !expired(); address = address->ai_next) {
            const int candidate =
                ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
            if (candidate < 0)
                continue;
            if (::connect(candidate, address->ai_addr, address->ai_addrlen) == 0 ||
                (errno == EINPROGRESS && waitFor(candidate, POLLOUT, connectBy) && connectError(candidate) == 0))
                socket_ = candidate;
            else
                ::close(candidate);
        }
        return socket_ >= 0 && !expired() && send(request);
    }
    bool expired() const { return deadline_.hasExpired() || (giveUp_ && giveUp_()); }

private:
    static int connectError(int socket)
    {
        int error = 0;
        socklen_t size = sizeof error;
        return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
    }
    // Waits in short slices, so that giveUp() is heard within one, until
    // `socket` is ready for `events` or `until` (at most the deadline) passes.
    bool waitFor(int socket, short events, QDeadlineTimer until) const
    {
        while (!expired() && !until.hasExpired()) {
            pollfd watched{socket, events, 0};
            const qint64 slice = std::clamp<qint64>(std::min(until.remainingTime(), deadline_.remainingTime()), 1, kSliceMs);
            const int ready = ::poll(&watched, 1, static_cast<int>(slice));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }
    bool send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written = ::send(socket_, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written > 0)
                sent += written;
            else if (written < 0 && errno == EINTR)
                continue;
            else if (written < 0 && errno == EAGAIN && waitFor(socket_, POLLOUT, deadline_))
                continue;
            else
                return false;
        }
        return true;
    }
    bool fill()
    {
        char bytes[16384];
        for (;;) {
            if (!waitFor(socket_, POLLIN, deadline_))
                return false;
            const ssize_t got = ::recv(socket_, bytes, sizeof bytes, 0);
            if (got > 0) {
                buffer_.append(bytes, got);
                return true;
            }
            if (got == 0 || (errno != EINTR && errno != EAGAIN))
                return false;  // closed, or failed
        }
    }

    QDeadlineTimer deadline_;
    std::function<bool()> giveUp_;
    int socket_ = -1;
    QByteArray buffer_;
};

}  // namespace

std::optional<QByteArray> streamTitleOf(const QByteArray& metadata)
{
    // A literal, not a static object: a title read may still run while the
    // process's statics are destroyed.
    constexpr QByteArrayView key = "StreamTitle=";
    const qsizetype at = metadata.indexOf(key);
    if (at < 0)
        return std::nullopt;
    QByteArray rest = metadata.mid(at + key.size());
    // Quoted: up to the quote that ends the field ("';"), for titles that
    // hold quotes themselves.
    if (!rest.isEmpty() && (rest[0] == '\'' || rest[0] == '"')) {
        const char quote = rest[0];
        rest.remove(0, 1);
        qsizetype end = rest.indexOf(QByteArray(1, quote) + ';');
        if (end < 0)
            end = rest.indexOf(';');
        return end < 0 ? rest : rest.left(end);
    }
    const qsizetype end = rest.indexOf(';');
    return end < 0 ? rest : rest.left(end);
}

std::optional<QByteArray> readIcyStreamTitle(const QString& location, int timeoutMs,
                                             const std::function<bool()>& giveUp)
{
    QUrl url(location);
    if (url.scheme() == QLatin1String("icyx"))
        url.setScheme(QStringLiteral("http"));
    const QDeadlineTimer deadline(timeoutMs);
    for (int redirects = 0; redirects < 4; ++redirects) {
        if (url.scheme() != QLatin1String("http") || url.host().isEmpty())
            return std::nullopt;
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (url.port() > 0)
            host += ':' + QByteArray::number(url.port());
        const QByteArray request = "GET " + target + " HTTP/1.0\r\nHost: " + host +
                                   "\r\nUser-Agent: Zelmiran\r\nIcy-MetaData: 1\r\n\r\n";
        auto connection = std::make_unique<Reader>(deadline, giveUp);
        Reader& reader = *connection;
        if (!reader.connect(url, request))
            return std::nullopt;
        const std::optional<QByteArray> head = reader.head();
        if (!head)
            return std::nullopt;
        const QList<QByteArray> lines = head->split('\n');
        // "HTTP/1.0 200 OK", or SHOUTcast's "ICY 200 OK".
        const int status = lines.value(0).split(' ').value(1).toInt();
        qint64 interval = 0;
        QByteArray location;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "icy-metaint")
                interval = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "location")
                location = line.mid(colon + 1).trimmed();
        }
        if (status >= 300 && status < 400 && !location.isEmpty()) {
            url = url.resolved(QUrl::fromEncoded(location));
            continue;
        }
        if (status != 200 || interval <= 0)
            return std::nullopt;
        // Blocks without a change are empty; the first is usually not.
        while (!reader.expired()) {
            if (!reader.skip(interval))
                return std::nullopt;
            const QByteArray length = reader.take(1);
            if (length.size() != 1)
                return std::nullopt;
            const qint64 size = static_cast<unsigned char>(length[0]) * 16;
            if (size == 0)
                continue;
            QByteArray block = reader.take(size);
            if (block.size() != size)
                return std::nullopt;
            const qsizetype zero = block.indexOf('\0');
            if (zero >= 0)
                block.truncate(zero);
            if (std::optional<QByteArray> title = streamTitleOf(block))
                return title;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

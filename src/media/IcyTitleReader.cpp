#include "media/IcyTitleReader.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kConnectWithinMs = 600;

class Reader {
public:
    Reader(QDeadlineTimer deadline, const std::function<bool()>& giveUp) : deadline_(deadline), giveUp_(giveUp) {}

    // Reads exactly `count` bytes (fewer on timeout or close).
    QByteArray take(qint64 count)
    {
        while (buffer_.size() < count && fill()) {
        }
        const QByteArray part = buffer_.left(count);
        buffer_.remove(0, part.size());
        return part;
    }
    // Skips `count` bytes without keeping them.
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (buffer_.isEmpty() && !fill())
                return false;
            const qint64 part = std::min<qint64>(count, buffer_.size());
            buffer_.remove(0, part);
            count -= part;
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
        socket_.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
        // In one wait (a connection whose wait times out is given up), so
        // capped below the bound the end of the program waits for a read:
        // a station answers a connection well within it.
        const int connectWithinMs = static_cast<int>(std::clamp<qint64>(deadline_.remainingTime(), 1, kConnectWithinMs));
        if (!socket_.waitForConnected(connectWithinMs) || expired())
            return false;
        socket_.write(request);
        return waitInSlices([this] { return socket_.waitForBytesWritten(slice()); },
                            [this] { return socket_.bytesToWrite() == 0; });
    }
    bool expired() const { return deadline_.hasExpired() || (giveUp_ && giveUp_()); }

private:
    // Waits in short slices, so that giveUp() is heard within one.
    int slice() const
    {
        return static_cast<int>(std::clamp<qint64>(deadline_.remainingTime(), 1, 200));
    }
    template <typename Wait, typename Done>
    bool waitInSlices(Wait wait, Done done)
    {
        while (!expired()) {
            if (wait())
                return true;
            if (done())
                return true;
            if (socket_.state() != QAbstractSocket::ConnectedState)
                return false;
        }
        return false;
    }
    bool fill()
    {
        if (expired())
            return false;
        if (socket_.bytesAvailable() == 0 &&
            !waitInSlices([this] { return socket_.waitForReadyRead(slice()); },
                          [this] { return socket_.bytesAvailable() > 0; }))
            return false;
        buffer_ += socket_.readAll();
        return true;
    }

    QDeadlineTimer deadline_;
    std::function<bool()> giveUp_;
    QTcpSocket socket_;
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

#include "tests/support/http/FakePeer.h"

#include "tests/support/http/TestCertificates.h"

#include "net/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fake {

// Compresses in a single call, which works because deflateBound() gives room for the worst case.
// The value of windowBits chooses the wrapping: 15 gives zlib, 31 gzip and -15 raw deflate.
QByteArray deflated(const QByteArray &in, int windowBits)
{
    z_stream zs {};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, uLong(in.size())) + 32), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Feeds one 1 MiB block of zeros again and again, so memory holds just that and the compressed
// result. For 2.5 MiB the pieces are 1, 1 and 0.5 MiB, the last with Z_FINISH; for 0 a single
// empty piece still yields a complete gzip stream.
QByteArray gzipOfZeros(qint64 bytes)
{
    z_stream zs {};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    for (qint64 left = bytes;;) {
        const qint64 piece = std::min<qint64>(left, zeros.size());
        left -= piece;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = static_cast<uInt>(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that zlib holds more, so it is called until room is left
        // over. By then the piece is used up.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
        if (left == 0) break;
    }
    deflateEnd(&zs);
    return out;
}

// Does nothing when FAKE_PEER_RECORD is unset. It has a mutex of its own because the peers of one
// process append to the same file, while their own mutexes are separate.
void record(const QByteArray &text)
{
    static QMutex mutex;
    const QString folder = qEnvironmentVariable("FAKE_PEER_RECORD");
    if (folder.isEmpty()) return;
    QMutexLocker lock(&mutex);
    QFile out(QDir(folder).filePath(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".txt")));
    if (out.open(QIODevice::Append)) out.write(text);
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray asText(const RecordedRequest &r)
{
    QByteArray out = ">>> " + r.method + ' ' + r.target + '\n';
    for (const auto &[name, value] : r.headers)
        out += name + ": " + value + '\n';
    return out + "body " + QByteArray::number(r.body.size()) + ":\n" + r.body + "\n<<<\n";
}

} // namespace

// Lives in the peer's thread once the constructor has moved it there. The mutex guards routes,
// fallback, recorded and neverAnswer; options, serverCertificate and listeningPort are set before
// the constructor returns and are read without it.
struct HttpPeer::Impl : QTcpServer {
    Options options;
    IssuedCertificate serverCertificate;
    mutable QMutex mutex;
    QHash<QByteArray, Handler> routes; // "METHOD path"
    Handler fallback;                  // requests no route matches
    QList<RecordedRequest> recorded;
    bool neverAnswer = false;
    QThread thread;
    quint16 listeningPort = 0;
    QList<QPointer<QTcpSocket>> sockets; // touched only in the peer's thread

    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket;
        if (options.tls == Tls::None) {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        } else {
            auto *tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(serverCertificate.certificatePem));
            conf.setPrivateKey(QSslKey(serverCertificate.keyPem, QSsl::Ec));
            // Requiring a certificate beats asking for one when both are set. Both modes check
            // against the test authority; QueryPeer lets a client without a certificate through,
            // and VerifyNone does not ask.
            if (options.requireClientCertificate) {
                conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
                conf.setCaCertificates({ QSslCertificate(testAuthority().certificatePem) });
            } else if (options.askClientCertificate) {
                conf.setPeerVerifyMode(QSslSocket::QueryPeer);
                conf.setCaCertificates({ QSslCertificate(testAuthority().certificatePem) });
            } else {
                conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            }
            tls->setSslConfiguration(conf);
            // A client that refuses our certificate drops the connection; nothing to answer.
            // A peer that requires a client certificate drops a client without a valid one.
            const bool require = options.requireClientCertificate;
            connect(
                tls, &QSslSocket::sslErrors, tls, [tls, require](const QList<QSslError> &errors) {
                    if (require && (!errors.isEmpty() || tls->peerCertificate().isNull())) {
                        tls->abort();
                        return;
                    }
                    tls->ignoreSslErrors();
                });
            tls->startServerEncryption();
            socket = tls;
        }
        sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket,
            [this, socket, buffer] { serve(socket, *buffer); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Answers every complete request in the buffer.
    void serve(QTcpSocket *socket, QByteArray &buffer)
    {
        buffer += socket->readAll();
        for (;;) {
            const auto headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) return;
            RecordedRequest r;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            // GET /a?x=1 HTTP/1.1 gives method GET, target /a?x=1, path /a and query x=1. value()
            // returns an empty text for a missing part instead of reading past the list.
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            r.method = start.value(0);
            r.target = start.value(1);
            const auto q = r.target.indexOf('?');
            r.path = q < 0 ? r.target : r.target.left(q);
            r.query = q < 0 ? QByteArray() : r.target.mid(q + 1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const auto colon = lines[i].indexOf(':');
                if (colon < 0) continue;
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                r.headers.append({ name, value });
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            const auto bodyStart = headerEnd + 4;
            // With the headers ending at 60 and a length of 10, the body starts at 64 and 74 bytes
            // are needed. Until then the buffer stays whole and the next call parses the headers
            // again.
            if (buffer.size() < bodyStart + length) return;
            r.body = buffer.mid(bodyStart, length);
            buffer.remove(0, bodyStart + length);
            if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
                const QStringList cn
                    = tls->peerCertificate().subjectInfo(QSslCertificate::CommonName);
                r.clientCertificateName = cn.value(0);
            }
            Handler handler;
            bool silent;
            {
                // The lock is released before the handler runs, so a handler can call route() or
                // requests() on this peer without a deadlock. Recording comes before the answer,
                // so a client that has its reply finds the request listed. The query is left out
                // of the key: /a?x=1 matches the route /a.
                QMutexLocker lock(&mutex);
                recorded.append(r);
                record(asText(r));
                silent = neverAnswer;
                handler = routes.value(r.method + ' ' + r.path, fallback);
            }
            // The request is recorded but gets no reply and the connection stays open, so the
            // client waits until it gives up.
            if (silent) continue;
            Reply reply = handler ? handler(r) : Reply { 404, {}, "no route" };
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                + (reply.reason.isEmpty() ? reasonOf(reply.status) : reply.reason) + "\r\n";
            bool hasLength = false;
            for (const auto &[name, value] : reply.headers) {
                out += name + ": " + value + "\r\n";
                hasLength |= name.compare("Content-Length", Qt::CaseInsensitive) == 0;
            }
            // A reply's own Content-Length is sent as given. A streamed body without one has an
            // unknown size and goes in chunks; a whole body gets its size counted.
            const bool chunked = reply.more && !hasLength;
            if (chunked)
                out += "Transfer-Encoding: chunked\r\n";
            else if (!hasLength)
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            out += "\r\n" + (chunked ? chunk(reply.body) : reply.body);
            socket->write(out);
            if (reply.more)
                stream(socket, reply, chunked);
            else if (reply.close)
                socket->disconnectFromHost();
        }
    }

    // The size goes in hexadecimal, so 26 bytes start with 1a. An empty piece gives no bytes,
    // because a chunk of size zero would end the body.
    static QByteArray chunk(const QByteArray &piece)
    {
        if (piece.isEmpty()) return {};
        return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }

    // The rest of a body, one piece at a time, while the client reads; it stops with the
    // connection (the timer belongs to the socket).
    void stream(QTcpSocket *socket, const Reply &reply, bool chunked)
    {
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket, timer, reply, chunked] {
            if (socket->state() != QAbstractSocket::ConnectedState) return;
            // More than 256 KiB unsent means that the client reads slowly; looking again after 1
            // ms keeps further pieces from piling up in memory.
            if (socket->bytesToWrite() > (256 << 10)) { // let the client catch up
                timer->start(1);
                return;
            }
            // No value ends the body, while an empty piece keeps it going: nothing is written for
            // it and the timer starts again.
            const std::optional<QByteArray> piece = reply.more();
            if (!piece) {
                if (chunked) socket->write("0\r\n\r\n");
                if (reply.close) socket->disconnectFromHost();
                return;
            }
            socket->write(chunked ? chunk(*piece) : *piece);
            timer->start(reply.pauseMs);
        });
        timer->start(reply.pauseMs);
    }
};

HttpPeer::HttpPeer()
    : HttpPeer(Options {})
{
}

HttpPeer::HttpPeer(Options options)
    : d(std::make_unique<Impl>())
{
    net::ensureCoreApplication();
    d->options = options;
    if (options.tls == Tls::Trusted)
        d->serverCertificate = issueServerCertificate();
    else if (options.tls == Tls::Untrusted)
        d->serverCertificate = issueUntrustedServerCertificate();
    // Moved before the thread starts, so that the server and the sockets it creates belong to the
    // peer's thread and their signals are handled there.
    d->moveToThread(&d->thread);
    QSemaphore ready;
    // QThread emits started in the new thread, so the direct connection makes listen() run there.
    // Port 0 lets the system pick a free one, which keeps peers running side by side apart.
    QObject::connect(
        &d->thread, &QThread::started, d.get(),
        [this, &ready] {
            if (!d->listen(QHostAddress::LocalHost, 0))
                qFatal("fake peer: cannot listen on 127.0.0.1");
            d->listeningPort = d->serverPort();
            ready.release();
        },
        Qt::DirectConnection);
    d->thread.start();
    // Waits for the listener, so port() and url() give the real port once the constructor returns;
    // ready is captured by reference and must live until then.
    ready.acquire();
}

HttpPeer::~HttpPeer()
{
    // Close and delete the sockets inside the peer's thread, then stop it.
    QMetaObject::invokeMethod(
        d.get(),
        [this] {
            d->close();
            // The listener is closed by now, so no new socket joins the list. Sockets deleted
            // earlier have turned their QPointer null, and deleting null does nothing.
            for (const auto &socket : d->sockets)
                delete socket.data();
            d->thread.quit();
        },
        Qt::QueuedConnection);
    d->thread.wait();
}

void HttpPeer::route(const QByteArray &method, const QByteArray &path, Reply reply)
{
    route(method, path, Handler([reply](const RecordedRequest &) { return reply; }));
}

void HttpPeer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    QMutexLocker lock(&d->mutex);
    // An earlier handler for the same method and path is replaced, so a test can change an answer
    // midway.
    d->routes.insert(method + ' ' + path, std::move(handler));
}

void HttpPeer::setFallback(Handler handler)
{
    QMutexLocker lock(&d->mutex);
    d->fallback = std::move(handler);
}

void HttpPeer::setNeverAnswer(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->neverAnswer = on;
}

quint16 HttpPeer::port() const
{
    return d->listeningPort;
}

QUrl HttpPeer::url(const QString &path) const
{
    QUrl u;
    u.setScheme(d->options.tls == Tls::None ? QStringLiteral("http") : QStringLiteral("https"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(d->listeningPort);
    // The query is split off because setPath() would encode the question mark as part of the path.
    const auto q = path.indexOf(u'?');
    u.setPath(q < 0 ? path : path.left(q));
    if (q >= 0) u.setQuery(path.mid(q + 1));
    return u;
}

QList<RecordedRequest> HttpPeer::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->recorded;
}

RecordedRequest HttpPeer::lastRequest() const
{
    QMutexLocker lock(&d->mutex);
    if (d->recorded.isEmpty()) throw std::logic_error("fake peer: no request arrived");
    return d->recorded.last();
}

void HttpPeer::clearRequests()
{
    QMutexLocker lock(&d->mutex);
    d->recorded.clear();
}

quint16 HttpPeer::unusedPort()
{
    net::ensureCoreApplication(); // callers go on to Qt's network classes
    // The port stays bound, never listening, until the process ends: a connection to it is
    // refused, and no other test running beside this one can take it in the meantime (a port
    // merely found free could be another peer's by the time it is dialled). No SO_REUSEADDR,
    // so a listener that asks for it cannot share the port either.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("unusedPort: no socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address was zeroed, so bind() gets port 0 and the system picks one, which getsockname()
    // writes back into the same structure. Each successful call keeps one more descriptor open.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("unusedPort: no port on 127.0.0.1");
    }
    return ntohs(address.sin_port); // fd is left open on purpose
}

} // namespace fake

#include "net/HttpClient.h"

#include "net/CoreApplication.h"
#include "net/FileFailure.h"
#include "net/Redaction.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace net {

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly))
        throw CertificateError(fileFailure(FileAction::Read, path, errno).toStdString());
    return f.readAll();
}

bool isPem(const QByteArray &data)
{
    const auto begin = data.indexOf("-----BEGIN");
    return begin >= 0 && data.indexOf("-----END", begin) > begin;
}

bool isZip(const QByteArray &b)
{
    return b.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

bool hasCompressionSignature(const QByteArray &b)
{
    if (b.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(b[0]), b1 = static_cast<unsigned char>(b[1]);
    if (b0 == 0x1f && b1 == 0x8b) return true; // gzip
    if (isZip(b)) return true;
    return (b0 & 0x0f) == 8 && (b0 * 256 + b1) % 31 == 0; // zlib
}

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1 << 20), 0, 'g', 4);
}

// Decompression within the answer's limits: the decoded size and the exchange's deadline.
struct Inflater {
    Inflater(qint64 limit, const QDeadlineTimer &deadline)
        : limit(limit)
        , deadline(deadline)
    {
    }
    qint64 limit;
    const QDeadlineTimer &deadline;
    Response::Failure failure = Response::Failure::None;
    QString error;

    // A deflate stream to bytes: windowBits 15 + 32 reads gzip or zlib, -15 a raw stream.
    std::optional<QByteArray> stream(const char *data, qsizetype size, int windowBits)
    {
        z_stream zs {};
        if (inflateInit2(&zs, windowBits) != Z_OK) return fail("zlib cannot start");
        QByteArray out;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        zs.avail_in = static_cast<uInt>(size);
        char chunk[16384];
        int rc = Z_OK;
        while (rc == Z_OK) {
            zs.next_out = reinterpret_cast<Bytef *>(chunk);
            zs.avail_out = sizeof chunk;
            rc = ::inflate(&zs, Z_NO_FLUSH);
            const auto produced = static_cast<qsizetype>(sizeof chunk - zs.avail_out);
            if (out.size() + produced > limit) {
                inflateEnd(&zs);
                return tooLarge();
            }
            out.append(chunk, produced);
            if (deadline.hasExpired()) {
                inflateEnd(&zs);
                failure = Response::Failure::Timeout;
                return std::nullopt;
            }
            if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
        }
        inflateEnd(&zs);
        if (rc != Z_STREAM_END)
            return fail(rc == Z_BUF_ERROR ? QStringLiteral("the compressed body ends early")
                                          : QStringLiteral("the compressed body is damaged"));
        return out;
    }

    static quint32 littleEndian(const QByteArray &b, qsizetype at, int bytes)
    {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    }

    // The first entry of a ZIP archive, stored or deflated.
    std::optional<QByteArray> unzipFirst(const QByteArray &in)
    {
        constexpr qsizetype kHeader = 30;
        if (in.size() < kHeader) return fail("the ZIP body ends early");
        const quint32 flags = littleEndian(in, 6, 2);
        const quint32 method = littleEndian(in, 8, 2);
        const quint32 packed = littleEndian(in, 18, 4);
        const qsizetype start = kHeader + littleEndian(in, 26, 2) + littleEndian(in, 28, 2);
        if (start > in.size()) return fail("the ZIP body ends early");
        // With a trailing data descriptor (flag bit 3) the sizes in the header are 0.
        const bool sized = (flags & 0x08) == 0;
        const qsizetype available = in.size() - start;
        if (sized && packed > available) return fail("the ZIP body ends early");
        const qsizetype size = sized ? qsizetype(packed) : available;
        if (method == 0 && sized)
            return size > limit ? tooLarge() : std::optional(in.mid(start, size));
        if (method == 8) return stream(in.constData() + start, size, -15);
        return fail(QStringLiteral("ZIP method %1 is not supported").arg(method));
    }

    std::optional<QByteArray> decode(const QByteArray &in)
    {
        return isZip(in) ? unzipFirst(in) : stream(in.constData(), in.size(), 15 + 32);
    }

    std::nullopt_t fail(const QString &why)
    {
        failure = Response::Failure::Other;
        error = why;
        return std::nullopt;
    }
    std::nullopt_t tooLarge()
    {
        failure = Response::Failure::TooLarge;
        error = QStringLiteral("the body decompresses to more than %1").arg(megabytes(limit));
        return std::nullopt;
    }
};

Response::Cause causeOf(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::HostNotFoundError:
        return Response::Cause::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return Response::Cause::Refused;
    case QNetworkReply::RemoteHostClosedError:
        return Response::Cause::Closed;
    default:
        return Response::Cause::Other;
    }
}

Response::Failure failureOf(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::SslHandshakeFailedError:
        return Response::Failure::Tls;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return Response::Failure::Connection;
    case QNetworkReply::TimeoutError:
        return Response::Failure::Timeout;
    default:
        return Response::Failure::Other;
    }
}

// An error of the connection or of the HTTP framing, as against an HTTP error status (which
// Qt reports as an error too: 404 is ContentNotFoundError).
bool isTransportError(QNetworkReply::NetworkError e)
{
    return (e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        || e == QNetworkReply::ProtocolFailure;
}

int defaultPort(const QUrl &u)
{
    return u.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isHttps(const QUrl &u)
{
    return u.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

bool hasHeader(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// What the layer never takes to another origin.
bool carriesCredentials(const Request &r)
{
    return hasHeader(r.headers, "Authorization") || hasHeader(r.headers, "Cookie")
        || hasHeader(r.headers, "Proxy-Authorization") || !r.clientCertificate.isNull();
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

bool holdsControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); });
}

// RFC 9110's token: the method and header names.
bool isToken(const QByteArray &name)
{
    static constexpr char kSymbols[] = "!#$%&'*+-.^_`|~";
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (c != '\0' && std::strchr(kSymbols, c));
    });
}

// What of the request would change its framing on the wire, as the answer that says so; Qt
// writes header values and the method as they are, so a CR LF in a token would start a new
// header or a new request. The URL is checked decoded: a peer's value percent-encoded into a
// path still reaches the server's side as the control characters it holds.
std::optional<Response> unsafeRequest(const Request &request)
{
    const auto refuse = [&](const QByteArray &header, const QString &why) {
        Response r;
        r.url = request.url;
        r.failure = Response::Failure::Unsafe;
        r.unsafeHeader = header;
        r.errorString = QStringLiteral("request not sent: %1").arg(why);
        return std::optional(r);
    };
    if (!isToken(request.method))
        return refuse({}, QStringLiteral("the method is not an HTTP token"));
    if (!fitsInHeader(request.contentType))
        return refuse("Content-Type", QStringLiteral("Content-Type holds a control character"));
    for (const auto &[name, value] : request.headers) {
        if (!isToken(name))
            return refuse(name, QStringLiteral("a header name is not an HTTP token"));
        if (!fitsInHeader(value))
            return refuse(name,
                QStringLiteral("the value of %1 holds a control character")
                    .arg(QString::fromLatin1(name)));
    }
    if (holdsControl(request.url.path(QUrl::FullyDecoded))
        || holdsControl(request.url.query(QUrl::FullyDecoded)))
        return refuse({}, QStringLiteral("the URL's path or query holds a control character"));
    return std::nullopt;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its answer, within the exchange's deadline and the body's limits.
Response exchange(QNetworkAccessManager &manager, const Request &request,
    const QDeadlineTimer &deadline, int timeoutMs)
{
    Response response;
    response.url = request.url;
    const auto timedOut = [&] {
        response = Response {};
        response.url = request.url;
        response.failure = Response::Failure::Timeout;
        response.errorString = QStringLiteral("no complete answer within %1 ms").arg(timeoutMs);
        return response;
    };
    if (deadline.hasExpired()) return timedOut();
    if (auto refused = unsafeRequest(request)) return std::move(*refused);

    QNetworkRequest req(request.url);
    req.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    // Asked for here, so that Qt leaves the body compressed and the decoder below, which keeps
    // to the limits, inflates it.
    if (!hasHeader(request.headers, "Accept-Encoding"))
        req.setRawHeader("Accept-Encoding", "gzip, deflate");
    if (isHttps(request.url)) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!request.caCertificates.isEmpty()) tls.addCaCertificates(request.caCertificates);
        if (!request.clientCertificate.isNull()) {
            tls.setLocalCertificate(request.clientCertificate.certificate);
            tls.setPrivateKey(request.clientCertificate.key);
            if (!request.clientCertificate.chain.isEmpty())
                tls.setLocalCertificateChain(
                    QList<QSslCertificate> { request.clientCertificate.certificate }
                    + request.clientCertificate.chain);
        }
        req.setSslConfiguration(tls);
    }

    const bool withBody = !request.body.isEmpty() || request.method == "POST"
        || request.method == "PUT" || request.method == "PATCH";
    std::unique_ptr<QNetworkReply> reply(withBody
            ? manager.sendCustomRequest(req, request.method, request.body)
            : manager.sendCustomRequest(req, request.method));

    // Qt reads ahead only this far: the body's limit is checked while it arrives, not after
    // Qt has buffered whatever a fast peer sent.
    reply->setReadBufferSize(std::min<qint64>(request.maxBodyBytes + 1, 1 << 20));

    QEventLoop loop;
    bool expired = false;
    bool tooLarge = false;
    QByteArray raw;
    const auto stopTooLarge = [&] {
        tooLarge = true;
        reply->abort();
    };
    const auto drain = [&] {
        if (tooLarge || !reply->isOpen()) return;
        const qint64 available = reply->bytesAvailable();
        if (raw.size() + available > request.maxBodyBytes) return stopTooLarge();
        if (available <= 0) return;
        // Read straight into the body: readAll() would first copy what Qt holds (megabytes from
        // a fast peer) into a block of its own, beside the body and Qt's buffer.
        const qsizetype at = raw.size();
        raw.resize(at + available);
        const qint64 n = reply->read(raw.data() + at, available);
        raw.resize(at + std::max<qint64>(0, n));
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        expired = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) return;
        if (length.toLongLong() > request.maxBodyBytes) return stopTooLarge();
        // The body in one block of its size: no room left over from growing it piece by piece.
        if (raw.isEmpty()) raw.reserve(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QString tlsErrors;
    QObject::connect(
        reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
            for (const auto &e : errors)
                tlsErrors
                    += (tlsErrors.isEmpty() ? QString() : QStringLiteral("; ")) + e.errorString();
        });
    timer.start(std::max<qint64>(0, deadline.remainingTime()));
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    drain();

    if (expired) return timedOut();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append(pair);
    }
    if (tooLarge) {
        response.failure = Response::Failure::TooLarge;
        response.errorString = QStringLiteral("the answer's body is larger than %1")
                                   .arg(megabytes(request.maxBodyBytes));
        return response;
    }
    if (!status.isValid()) {
        response.failure = failureOf(reply->error());
        response.cause = causeOf(reply->error());
        if (!tlsErrors.isEmpty()) response.failure = Response::Failure::Tls;
        response.errorString = tlsErrors.isEmpty() ? reply->errorString() : tlsErrors;
        return response;
    }
    if (isTransportError(reply->error())) {
        // The status line came, the rest did not: the body is not the peer's whole answer.
        response.failure = failureOf(reply->error());
        response.cause = causeOf(reply->error());
        response.errorString = QStringLiteral("the answer (HTTP %1) broke off after %2 bytes: %3")
                                   .arg(status.toInt())
                                   .arg(raw.size())
                                   .arg(reply->errorString());
        return response;
    }

    const QByteArray encoding = response.header("Content-Encoding").toLower();
    if ((encoding.contains("gzip") || encoding.contains("deflate") || encoding.contains("compress"))
        && hasCompressionSignature(raw)) {
        Inflater inflater(request.maxDecodedBytes, deadline);
        auto decoded = inflater.decode(raw);
        if (!decoded) {
            if (inflater.failure == Response::Failure::Timeout) return timedOut();
            response.failure = inflater.failure;
            response.errorString = QStringLiteral("the answer (HTTP %1) %2: %3")
                                       .arg(status.toInt())
                                       .arg(inflater.failure == Response::Failure::TooLarge
                                               ? QStringLiteral("is too large")
                                               : QStringLiteral("does not decompress"),
                                           inflater.error);
            return response;
        }
        raw = std::move(*decoded);
    }
    response.status = status.toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.body = std::move(raw);
    return response;
}

bool isHttpUrl(const QUrl &u)
{
    return u.isValid() && (u.scheme() == u"http" || u.scheme() == u"https") && !u.host().isEmpty();
}

bool becomesGet(const Request &current, const Response &answer)
{
    return answer.status == 303
        || ((answer.status == 301 || answer.status == 302) && current.method == "POST");
}

// The request that follows a redirect answer: its URL is empty when the answer names no usable
// target.
Request nextRequest(const Request &first, const Request &current, const Response &answer)
{
    const QByteArray location = answer.header("Location").trimmed();
    const QUrl target = location.isEmpty()
        ? QUrl()
        : current.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    const bool toGet = becomesGet(current, answer);
    Request next = current;
    next.url = isHttpUrl(target) ? target : QUrl();
    if (!sameOrigin(first.url, next.url)) {
        // Neither the caller's headers nor its certificate: a header may hold what only the
        // first host is meant to see (an API key of its own). A body that would go again (307,
        // 308) stops the redirect below, since it may hold a password.
        next.headers.clear();
        next.clientCertificate = ClientCertificate();
        next.contentType.clear();
    }
    if (toGet) {
        next.method = answer.status == 303 && current.method == "HEAD" ? "HEAD" : "GET";
        next.body.clear();
        next.contentType.clear();
    }
    return next;
}

} // namespace

ClientCertificate ClientCertificate::fromPfx(const QByteArray &pfx, const QByteArray &password)
{
    ClientCertificate c;
    QByteArray copy = pfx;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (!QSslCertificate::importPkcs12(&buffer, &c.key, &c.certificate, &c.chain, password))
        throw CertificateError(
            "O certificado digital (arquivo .pfx) é inválido ou a senha está incorreta.");
    return c;
}

ClientCertificate ClientCertificate::fromPfxFile(const QString &path, const QByteArray &password)
{
    return fromPfx(readFile(path), password);
}

ClientCertificate ClientCertificate::fromPem(
    const QByteArray &certificate, const QByteArray &key, const QByteArray &keyPassword)
{
    ClientCertificate c;
    const auto certFormat = isPem(certificate) ? QSsl::Pem : QSsl::Der;
    c.certificate = QSslCertificate(certificate, certFormat);
    if (c.certificate.isNull()) throw CertificateError("Certificado digital inválido.");
    const auto keyFormat = isPem(key) ? QSsl::Pem : QSsl::Der;
    for (auto algorithm : { QSsl::Rsa, QSsl::Ec, QSsl::Dsa }) {
        c.key = QSslKey(key, algorithm, keyFormat, QSsl::PrivateKey, keyPassword);
        if (!c.key.isNull()) break;
    }
    if (c.key.isNull()) throw CertificateError("Chave privada inválida ou senha incorreta.");
    return c;
}

ClientCertificate ClientCertificate::fromPemFiles(
    const QString &certificatePath, const QString &keyPath, const QByteArray &keyPassword)
{
    return fromPem(readFile(certificatePath), readFile(keyPath), keyPassword);
}

void Request::setHeader(const QByteArray &name, const QByteArray &value)
{
    headers.removeIf(
        [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({ name, value });
}

void Request::setBasicAuth(const QString &user, const QString &password)
{
    setHeader("Authorization", "Basic " + (user + u':' + password).toUtf8().toBase64());
}

void Request::setBearerToken(const QString &token)
{
    setHeader("Authorization", "Bearer " + token.toUtf8());
}

QByteArray Response::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

namespace {

// The charset that Content-Type names; empty when it names none.
QByteArray charsetOf(const QByteArray &type)
{
    const auto at = type.toLower().indexOf("charset=");
    if (at < 0) return {};
    QByteArray charset = type.mid(at + 8);
    if (const auto end = charset.indexOf(';'); end >= 0) charset.truncate(end);
    charset = charset.trimmed();
    if (charset.startsWith('"')) charset = charset.mid(1, charset.size() - 2);
    return charset;
}

// Where the UTF-8 bytes may be cut so that the pieces decode to the whole's text: between two
// ASCII bytes no sequence is pending and none starts, so no decoder state crosses the cut (nor
// does a byte-order mark, which only the first piece may have). The first such cut at or after
// `from`; the end when there is none.
qsizetype asciiCut(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype p = std::max<qsizetype>(from, 1); p < bytes.size(); ++p)
        if (static_cast<unsigned char>(bytes[p - 1]) < 0x80
            && static_cast<unsigned char>(bytes[p]) < 0x80)
            return p;
    return bytes.size();
}

} // namespace

QString Response::text() const
{
    const QByteArray charset = charsetOf(header("Content-Type"));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QString Response::peerText(const Redaction &secrets, qsizetype limit) const
{
    const QByteArray charset = charsetOf(header("Content-Type"));
    if (!charset.isEmpty()) {
        const QStringDecoder named(charset.constData());
        if (named.isValid()) {
            if (qstrcmp(named.name(), "UTF-8") != 0) return secrets.peerText(text(), limit);
            // Of valid UTF-8 a decoder of the charset named makes what QString::fromUtf8 makes
            // (a byte-order mark at the start taken off); of broken bytes another text.
            if (std::optional<QString> masked = secrets.peerTextOfValidUtf8(body, limit))
                return *std::move(masked);
            return secrets.peerText(text(), limit);
        }
    }
    return secrets.peerTextFromUtf8(body, limit);
}

QString Response::takeText()
{
    const QByteArray charset = charsetOf(header("Content-Type"));
    std::optional<QStringDecoder> named;
    if (!charset.isEmpty()) {
        named.emplace(charset.constData());
        if (!named->isValid()) named.reset();
    }
    // UTF-8 never gives more UTF-16 units than it has bytes, which is what lets the text overtake
    // its bytes in one block below. Another charset is decoded whole.
    if ((named && qstrcmp(named->name(), "UTF-8") != 0) || body.isEmpty()) {
        QString whole = text();
        body = {};
        return whole;
    }
    // Each piece as text() would decode the whole: a fresh decoder of the charset named, or
    // QString::fromUtf8 when none is.
    const auto decode = [&](QByteArrayView piece) {
        return named ? QStringDecoder(charset.constData()).decode(piece) : QString::fromUtf8(piece);
    };
    const qsizetype size = body.size();
    // The block holds size + 2 units; the bytes sit at its far end, from byte `base`. The text
    // written from the start stays behind the bytes not yet read: after the first k bytes, at
    // most k units (2k bytes), while the unread ones start at base + k >= 2k.
    QString out(size + 2, Qt::Uninitialized);
    char *const block = reinterpret_cast<char *>(out.data());
    const qsizetype base = 2 * (size + 2) - size;
    std::memcpy(block + base, body.constData(), std::size_t(size));
    body = {};
    const QByteArrayView bytes(block + base, size);

    constexpr qsizetype kPiece = 256 << 10;
    qsizetype written = 0; // units
    for (qsizetype at = 0; at < size;) {
        const qsizetype end = asciiCut(bytes, at + kPiece);
        const QString piece = decode(bytes.sliced(at, end - at));
        // Never true for UTF-8, whatever the bytes; checked all the same, since a text written
        // over bytes not yet read would be wrong without a trace.
        if (2 * (written + piece.size()) > base + end) {
            const QString rest = piece + decode(bytes.sliced(end));
            out.truncate(written);
            return out + rest;
        }
        std::memcpy(out.data() + written, piece.constData(), std::size_t(piece.size()) * 2);
        written += piece.size();
        at = end;
    }
    out.truncate(written);
    // The unused end (of a text with fewer units than bytes) goes back.
    if (out.capacity() - written > 4096) out.squeeze();
    return out;
}

namespace {
LoopHold gLoopHold;
}

void setLoopHold(LoopHold hold)
{
    gLoopHold = std::move(hold);
}

Response send(const Request &request)
{
    ensureCoreApplication();
    const std::shared_ptr<void> held = gLoopHold ? gLoopHold() : nullptr;
    QDeadlineTimer deadline(std::max(0, request.timeoutMs));

    // One manager per exchange: nothing outlives the call, whatever the host does with the
    // application object afterwards.
    QNetworkAccessManager manager;
    if (!request.proxy.host.isEmpty())
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, request.proxy.host,
            request.proxy.port, request.proxy.user, request.proxy.password));
    // Only the client follows redirects, so that every hop passes the rule on origins.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    const bool credentials = carriesCredentials(request);
    Request current = request;
    current.onRedirect = nullptr;
    for (int count = 1;; ++count) {
        Response answer = exchange(manager, current, deadline, request.timeoutMs);
        if (!answer.arrived() || !request.followRedirects || !isRedirect(answer.status)
            || count > request.maxRedirects)
            return answer;
        Redirect hop { answer, count, false, becomesGet(current, answer),
            nextRequest(request, current, answer) };
        hop.sameOrigin = sameOrigin(request.url, hop.next.url);
        if (request.onRedirect && !request.onRedirect(hop)) return answer;
        // Checked after the hook, whatever it made of the next request.
        if (!isHttpUrl(hop.next.url)) return answer;
        if (!sameOrigin(request.url, hop.next.url)) {
            if (credentials || carriesCredentials(hop.next) || !hop.next.body.isEmpty())
                return answer;
            if (isHttps(request.url) && !isHttps(hop.next.url)) return answer;
        }
        current = std::move(hop.next);
        current.onRedirect = nullptr;
    }
}

bool fitsInHeader(QByteArrayView value)
{
    return std::none_of(value.begin(), value.end(),
        [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

QByteArray formEncode(const QList<std::pair<QString, QString>> &fields)
{
    const auto encode
        = [](const QString &s) { return s.toUtf8().toPercentEncoding(" ", "").replace(' ', '+'); };
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += encode(name) + '=' + encode(value);
    }
    return out;
}

} // namespace net

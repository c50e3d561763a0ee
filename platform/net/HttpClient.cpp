#include "net/HttpClient.h"

#include "net/CoreApplication.h"

#include <QBuffer>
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

#include <memory>
#include <optional>

namespace net {

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CertificateError(
            QStringLiteral("Não foi possível ler o arquivo %1.").arg(path).toStdString());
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

// A deflate stream to bytes: windowBits 15 + 32 reads gzip or zlib, -15 a raw stream. Nothing
// when it does not inflate to its end.
std::optional<QByteArray> inflateStream(const char *data, qsizetype size, int windowBits)
{
    z_stream zs {};
    if (inflateInit2(&zs, windowBits) != Z_OK) return std::nullopt;
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = static_cast<uInt>(size);
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

quint32 littleEndian(const QByteArray &b, qsizetype at, int bytes)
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
    if (in.size() < kHeader) return std::nullopt;
    const quint32 flags = littleEndian(in, 6, 2);
    const quint32 method = littleEndian(in, 8, 2);
    const quint32 packed = littleEndian(in, 18, 4);
    const qsizetype start = kHeader + littleEndian(in, 26, 2) + littleEndian(in, 28, 2);
    if (start > in.size()) return std::nullopt;
    // With a trailing data descriptor (flag bit 3) the sizes in the header are 0.
    const bool sized = (flags & 0x08) == 0;
    const qsizetype available = in.size() - start;
    if (sized && packed > available) return std::nullopt;
    const qsizetype size = sized ? qsizetype(packed) : available;
    if (method == 0 && sized) return in.mid(start, size);
    if (method == 8) return inflateStream(in.constData() + start, size, -15);
    return std::nullopt;
}

// A compressed body to bytes; the input unchanged when it does not decompress.
QByteArray inflate(const QByteArray &in)
{
    const auto out = isZip(in) ? unzipFirst(in) : inflateStream(in.constData(), in.size(), 15 + 32);
    return out ? *out : in;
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

} // namespace

ClientCertificate ClientCertificate::fromPfx(const QByteArray &pfx, const QByteArray &password)
{
    ClientCertificate c;
    QByteArray copy = pfx;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (!QSslCertificate::importPkcs12(&buffer, &c.key, &c.certificate, &c.chain, password))
        throw CertificateError("Certificado PFX inválido ou senha incorreta.");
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

QString Response::text() const
{
    const QByteArray type = header("Content-Type");
    const auto at = type.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8);
        if (const auto end = charset.indexOf(';'); end >= 0) charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"')) charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

Response send(const Request &request)
{
    ensureCoreApplication();

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                : QNetworkRequest::ManualRedirectPolicy);
    req.setMaximumRedirectsAllowed(10);
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    if (request.url.scheme().compare(u"https", Qt::CaseInsensitive) == 0) {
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

    // One manager per exchange: nothing outlives the call, whatever the host does with the
    // application object afterwards.
    QNetworkAccessManager manager;
    if (!request.proxy.host.isEmpty())
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, request.proxy.host,
            request.proxy.port, request.proxy.user, request.proxy.password));
    const bool withBody = !request.body.isEmpty() || request.method == "POST"
        || request.method == "PUT" || request.method == "PATCH";
    std::unique_ptr<QNetworkReply> reply(withBody
            ? manager.sendCustomRequest(req, request.method, request.body)
            : manager.sendCustomRequest(req, request.method));

    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QString tlsErrors;
    QObject::connect(
        reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
            for (const auto &e : errors)
                tlsErrors
                    += (tlsErrors.isEmpty() ? QString() : QStringLiteral("; ")) + e.errorString();
        });
    timer.start(request.timeoutMs);
    if (!reply->isFinished()) loop.exec();
    timer.stop();

    Response response;
    response.url = reply->url();
    if (timedOut) {
        response.failure = Response::Failure::Timeout;
        response.errorString = QStringLiteral("no answer within %1 ms").arg(request.timeoutMs);
        return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        response.failure = failureOf(reply->error());
        if (!tlsErrors.isEmpty()) response.failure = Response::Failure::Tls;
        response.errorString = tlsErrors.isEmpty() ? reply->errorString() : tlsErrors;
        return response;
    }
    response.status = status.toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = reply->readAll();
    const QByteArray encoding = response.header("Content-Encoding").toLower();
    if ((encoding.contains("gzip") || encoding.contains("deflate") || encoding.contains("compress"))
        && hasCompressionSignature(response.body))
        response.body = inflate(response.body);
    return response;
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

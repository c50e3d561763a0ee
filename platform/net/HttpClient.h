#pragma once
// One HTTP client for the REST and SOAP exchanges of the library.
//
// send() is synchronous for its caller: it runs a local event loop until the answer is complete,
// the time-out passes or the connection fails, so the host's windows keep repainting meanwhile.
// It never throws for what happens on the wire: a response that did not arrive whole has status
// 0 and says why in failure/errorString. TLS peers are always verified (system store plus any
// certificates the request adds); there is no way to switch verification off.
//
// A request whose method, header names or values, or URL path or query (decoded) hold a control
// character (CR, LF, NUL, ...) is never sent: a value a peer chose (a token, an id) cannot add
// headers or a second request. It comes back as Failure::Unsafe, naming the header.
//
// Redirects stay on the origin (scheme, host and port) of the request. A request that carries
// credentials (an Authorization or Cookie header, a client certificate) is never taken to
// another origin: the 3xx answer comes back. One without them is taken there as a bare request,
// without the caller's headers and body, and never from https to http.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace net {

class Redaction;

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A certificate and private key that authenticate this client to a TLS server.
struct ClientCertificate {
    QSslCertificate certificate;
    QSslKey key;
    QList<QSslCertificate> chain; // intermediate certificates sent with it

    bool isNull() const { return certificate.isNull() || key.isNull(); }

    // PKCS#12 (PFX) bundle, as bytes or as a file. Throws CertificateError when the bundle
    // cannot be read with the password.
    static ClientCertificate fromPfx(const QByteArray &pfx, const QByteArray &password);
    static ClientCertificate fromPfxFile(const QString &path, const QByteArray &password);
    // Certificate and private key, each in PEM or DER, as bytes or as files; the password opens
    // an encrypted key. Throws CertificateError when either cannot be read.
    static ClientCertificate fromPem(
        const QByteArray &certificate, const QByteArray &key, const QByteArray &keyPassword = {});
    static ClientCertificate fromPemFiles(
        const QString &certificatePath, const QString &keyPath, const QByteArray &keyPassword = {});
};

class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An HTTP proxy: plain requests go through it, TLS ones through a CONNECT tunnel. The user and
// password answer the proxy's challenge (407) only; they never reach the server.
struct Proxy {
    QString host; // empty: the process's default (normally none)
    quint16 port = 0;
    QString user;
    QString password;
};

struct Response;
struct Redirect;

struct Request {
    QByteArray method = "GET"; // any verb; a body is sent with whatever verb is given
    QUrl url;
    QByteArray body;
    QByteArray contentType; // sent as Content-Type when not empty
    HeaderList headers;     // extra headers, sent in this order
    // The whole exchange: connection, every redirect, reading and decoding the body.
    int timeoutMs = 30000;
    bool followRedirects = true; // 301, 302, 303, 307 and 308, by the rule above
    int maxRedirects = 10;       // the answer after that many redirects comes back as it is
    // Called before each redirect is followed, with the request the client would send next; it
    // may change that request (credentials still never leave the origin) or return false to
    // have the 3xx answer come back.
    std::function<bool(Redirect &)> onRedirect;
    // Limits of the body as it travels and as it is once decompressed: past either the answer
    // fails (Failure::TooLarge), so neither a hostile nor a broken peer can fill the memory.
    qint64 maxBodyBytes = 64LL << 20;
    qint64 maxDecodedBytes = 128LL << 20;
    ClientCertificate clientCertificate;
    QList<QSslCertificate> caCertificates; // trusted besides the system's store
    Proxy proxy;

    // Authorization header, sent with the first request (no challenge round trip).
    void setBasicAuth(const QString &user, const QString &password);
    void setBearerToken(const QString &token);
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces one of that name
};

struct Response {
    // Connection also covers a body cut short after the status line; Other a body that does
    // not decompress; TooLarge a body past Request::maxBodyBytes or maxDecodedBytes; Unsafe a
    // request (or redirect) that was not sent, for what its method, a header or its URL holds.
    enum class Failure { None, Timeout, Connection, Tls, Other, TooLarge, Unsafe };

    int status = 0;     // HTTP status; 0 when no whole answer arrived
    QByteArray reason;  // the status line's text
    HeaderList headers; // as received (those of the failed answer when one failed midway)
    QByteArray body;    // decompressed when Content-Encoding says gzip, compress or
                        // deflate and the body starts with a gzip, zlib or ZIP signature
    QUrl url;           // where the answer came from, after redirects
    Failure failure = Failure::None;
    // Of a connection failure, what the user is told (net/FailureText.h).
    enum class Cause { Other, HostNotFound, Refused, Closed };
    Cause cause = Cause::Other;
    QString errorString; // why nothing arrived (technical, English)
    // Of an Unsafe request: the header at fault ("Content-Type" for Request::contentType);
    // empty when it was the URL or the method.
    QByteArray unsafeHeader;

    bool arrived() const { return status != 0; }
    QByteArray header(const QByteArray &name) const; // first of that name, any case
    QString text() const; // body in the charset of Content-Type (UTF-8 when none)
    // The same text, with the body emptied: a UTF-8 body is moved to the far end of the text's
    // own block, freed, and decoded from there toward the block's start, so that a large answer
    // and its text (twice its size) are never held whole at once.
    QString takeText();
    // text() as a peer's text (Redaction::peerText): a UTF-8 body masked from its bytes, the text
    // made once and, with a limit, only of the start that the cut keeps.
    QString peerText(const Redaction &secrets, qsizetype limit = -1) const;
};

// A redirect about to be followed, for Request::onRedirect.
struct Redirect {
    const Response &answer; // the 3xx as it came
    int count;              // 1 for the first redirect of the exchange
    bool sameOrigin;        // the target has the scheme, host and port of the first request
    // The next request is a GET (HEAD after a HEAD) without the body: after a 303, and after a
    // 301 or 302 to a POST.
    bool toGet;
    // What goes next: the target resolved against the URL that answered (empty when the answer
    // names none); the method as toGet says; for another origin, without the caller's headers
    // and client certificate (and not at all with a body or credentials).
    Request next;
};

Response send(const Request &request);

// What the layer above does while an exchange waits for its answer with the event loop running:
// `hold` is called before the first request of a send() and what it returns is kept until the
// answer is in (the user interface holds its windows for that long, so nothing the user touches
// starts other work under the exchange). None by default; set by the user interface.
using LoopHold = std::function<std::shared_ptr<void>()>;
void setLoopHold(LoopHold hold);

// True when the value may go in a header as it is: no control character (CR, LF, NUL, any other
// below 0x20, DEL), none of which a header can carry without changing the request's framing.
bool fitsInHeader(QByteArrayView value);

// application/x-www-form-urlencoded body of the given fields, in order (UTF-8, blank as '+').
QByteArray formEncode(const QList<std::pair<QString, QString>> &fields);

} // namespace net

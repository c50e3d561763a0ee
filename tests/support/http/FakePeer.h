#pragma once
// An HTTP peer on 127.0.0.1 for tests: a route table of method and path to a canned reply (or a
// handler), a record of every request it received, an HTTPS variant with a certificate made at
// test time, a mode that accepts requests and never answers (for time-outs), and hostile
// replies: a body that never ends, trickles, or stops short of its Content-Length.
//
// The peer runs its own thread, so it answers while the test's thread blocks in a synchronous
// call or waits for another process. Routes may be changed between requests.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace fake {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;
    QByteArray query;
    HeaderList headers;
    QByteArray body;
    QString clientCertificateName; // common name of the client's certificate, HTTPS only

    QByteArray header(const QByteArray &name) const; // first of that name, any case
};

struct Reply {
    Reply(int status = 200, HeaderList headers = {}, QByteArray body = {})
        : status(status)
        , headers(std::move(headers))
        , body(std::move(body))
    {
    }
    int status;
    HeaderList headers;
    QByteArray body;
    QByteArray reason; // derived from the status when empty

    // After the body, more of it: each piece `more` gives, `pauseMs` apart, until it gives
    // nothing. Such a body goes chunked unless the headers name a Content-Length.
    std::function<std::optional<QByteArray>()> more;
    int pauseMs = 0;
    // The connection closes after the reply; with a Content-Length beyond the body, the body
    // is cut short.
    bool close = false;
};

using Handler = std::function<Reply(const RecordedRequest &)>;

// With FAKE_PEER_RECORD naming a folder, every request a peer receives (method, target, headers,
// body) and every text a test passes here are appended to <folder>/<test program>.txt, so that
// two runs of the same tests can be compared. Without it nothing is written.
void record(const QByteArray &text);

// The bytes deflated, for replies that announce a Content-Encoding: windowBits 15 + 16 gives a
// gzip stream, 15 a zlib one, -15 a raw one (as a ZIP entry holds it).
QByteArray deflated(const QByteArray &in, int windowBits);
// A gzip stream that inflates to that many zero bytes (a "bomb": about a thousandth of it).
QByteArray gzipOfZeros(qint64 bytes);

class HttpPeer {
public:
    enum class Tls { None, Trusted, Untrusted };
    struct Options {
        Tls tls = Tls::None;
        bool askClientCertificate = false;     // ask for one, accept connections without it
        bool requireClientCertificate = false; // refuse connections without one of the authority
    };

    HttpPeer();
    explicit HttpPeer(Options options);
    ~HttpPeer();
    HttpPeer(const HttpPeer &) = delete;
    HttpPeer &operator=(const HttpPeer &) = delete;

    void route(const QByteArray &method, const QByteArray &path, Reply reply);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void setFallback(Handler handler); // answers what no route matches (404 without one)
    void setNeverAnswer(bool on);      // requests are read and recorded, no reply is ever sent

    quint16 port() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;
    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const; // throws when none arrived
    void clearRequests();

    // A port on 127.0.0.1 where nothing listens, for refused connections.
    static quint16 unusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fake

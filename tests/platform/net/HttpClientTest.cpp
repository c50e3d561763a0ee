/*
 * Drives net::send against fake peers on local ports and checks both ends of each exchange: the
 * net::Response that comes back and the requests a peer recorded. A test registers routes, fills a
 * net::Request, sends it and compares. An exchange that fails is expected as status 0 with a
 * Failure value, while an HTTP error or a redirect that was not followed keeps its own status.
 * Peers keep routes and recorded requests from one send to the next, so loops that count requests
 * clear them before each case. The HttpText tests use no peer: they build responses by hand and
 * hold takeText() and peerText() against text().
 */
#include "net/HttpClient.h"
#include "net/Redaction.h"

#include "tests/support/http/FakePeer.h"
#include "tests/support/http/TestCertificates.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <zlib.h>

using namespace Qt::StringLiterals;
using fake::HttpPeer;
using fake::Reply;

namespace {

QByteArray gzip(const QByteArray &in)
{
    // In zlib's window bits, 15 is the largest window and the added 16 asks for a gzip header and
    // trailer in place of the zlib ones. Bodies announced as "Content-Encoding: gzip" need that
    // wrapper.
    return fake::deflated(in, 15 + 16);
}

// One deflated entry of a ZIP archive, as the local file header lays it out.
QByteArray zipOf(const QByteArray &in)
{
    // Negative window bits give a raw deflate stream with no header or checksum of its own, the
    // form a ZIP entry stores. The checksum goes into the entry's header instead.
    const QByteArray packed = fake::deflated(in, -15);
    // Writes the low `bytes` bytes of v, lowest first, as ZIP stores its numbers: le(20, 2) gives
    // 14 00 and le(0x1234, 2) gives 34 12. With at most 4 bytes asked for, the shift stays at 24
    // or less, inside the 32 bits of v.
    const auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b += char(v >> (8 * i) & 0xff);
        return b;
    };
    const QByteArray name = "resposta.json";
    // In order: signature, version needed, flags, method 8 (deflate), zeroed time and date, CRC-32
    // and size figures, name length, an empty extra field, then the name and the data. The CRC and
    // the second size are those of the unpacked bytes, the first size that of the packed ones. No
    // central directory follows, so a reader has to work from this header alone.
    return "PK\x03\x04" + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4)
        + le(crc32(0, reinterpret_cast<const Bytef *>(in.constData()), uInt(in.size())), 4)
        + le(quint32(packed.size()), 4) + le(quint32(in.size()), 4) + le(quint32(name.size()), 2)
        + le(0, 2) + name + packed;
}

// The authority behind the certificates of the Trusted peers. A request has to list it in
// caCertificates, or the handshake with such a peer fails, as VerifiesTheServerAlways shows.
QSslCertificate authority()
{
    return QSslCertificate(fake::testAuthority().certificatePem);
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts with a peer of its own and
// sees no routes or recorded requests of another test.
class HttpClientTest : public ::testing::Test {
protected:
    HttpPeer peer;
    // Sets the method and the URL only; the body, headers, limits and redirect policy keep the
    // defaults of net::Request, so a test spells out just what it is about.
    net::Request request(const QByteArray &method, const QString &path)
    {
        net::Request r;
        r.method = method;
        r.url = peer.url(path);
        return r;
    }
};

TEST_F(HttpClientTest, SendsABodyWithAnyVerb)
{
    // GET and DELETE are in the list on purpose of the check: a body and its content type must go
    // out with them too, not only with the verbs that usually carry one.
    for (const QByteArray method : { "GET", "POST", "PUT", "PATCH", "DELETE" }) {
        SCOPED_TRACE(method.constData());
        peer.route(method, "/itens", Reply { 200, {}, "ok" });
        net::Request r = request(method, u"/itens"_s);
        // The letters beyond ASCII make the later comparison one of raw bytes: the body must reach
        // the peer without being converted on the way.
        r.body = R"({"codigo":"Ação"})";
        r.contentType = "application/json";
        const net::Response res = net::send(r);
        EXPECT_EQ(res.status, 200);
        EXPECT_EQ(res.body, "ok");
        const auto got = peer.lastRequest();
        EXPECT_EQ(got.method, method);
        EXPECT_EQ(got.body, r.body);
        EXPECT_EQ(got.header("Content-Type"), "application/json");
    }
}

TEST_F(HttpClientTest, SendsHeadersAndAuthentication)
{
    peer.route("GET", "/a", Reply { 204, {}, {} });
    net::Request r = request("GET", u"/a"_s);
    r.headers = { { "X-Empresa", "1" }, { "Accept", "application/json" } };
    // The password has a colon of its own. Basic credentials are split at the first colon, so
    // "usuário:s3nha:x" still reads as the user "usuário" and the password "s3nha:x", and the
    // colon must not be altered.
    r.setBasicAuth(u"usuário"_s, u"s3nha:x"_s);
    EXPECT_EQ(net::send(r).status, 204);
    auto got = peer.lastRequest();
    EXPECT_EQ(got.header("X-Empresa"), "1");
    EXPECT_EQ(got.header("Accept"), "application/json");
    // mid(6) skips the six characters of "Basic ", and what is left must decode to the UTF-8 bytes
    // of user, colon and password.
    EXPECT_EQ(
        QByteArray::fromBase64(got.header("Authorization").mid(6)), u"usuário:s3nha:x"_s.toUtf8());
    EXPECT_TRUE(got.header("Authorization").startsWith("Basic "));

    r.setBearerToken(u"tok.en"_s); // replaces the basic header
    net::send(r);
    got = peer.lastRequest();
    EXPECT_EQ(got.header("Authorization"), "Bearer tok.en");
}

// A value a peer chose (a login token, an id put into a path) that holds a control character
// never reaches the wire: no header is added, no second request is smuggled behind the first.
TEST_F(HttpClientTest, RefusesControlCharactersInTheRequestLineAndHeaders)
{
    peer.route("POST", "/pathfind", Reply { 200, {}, "ok" });
    // Routed so that a second request that got through would be answered with a body of its own.
    peer.route("GET", "/smuggled", Reply { 200, {}, "smuggled" });
    // Put after a token, these bytes end the header line, and "Content-Length: 0" with the blank
    // line ends the request. A peer would then read the rest as a separate GET on the same
    // connection.
    const QByteArray smuggle
        = "\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char *label;
        // Each case damages one request that is otherwise valid, so the refusal can only come from
        // what spoil changed.
        std::function<void(net::Request &)> spoil;
        QByteArray header; // the one the refusal names; empty for the URL or the method
    };
    const Case cases[] = {
        { "a token that adds a header",
            [](net::Request &r) { r.setBearerToken(u"abc\r\nX-Injetado: 1"_s); }, "Authorization" },
        { "a token that smuggles a request",
            [&](net::Request &r) { r.setBearerToken(u"abc"_s + QString::fromLatin1(smuggle)); },
            "Authorization" },
        { "a bare line feed", [](net::Request &r) { r.setBearerToken(u"abc\ndef"_s); },
            "Authorization" },
        { "a NUL", [](net::Request &r) { r.setHeader("X-Id", QByteArray("12\0 34", 6)); }, "X-Id" },
        { "a tab", [](net::Request &r) { r.setHeader("X-Id", "12\t34"); }, "X-Id" },
        { "DEL", [](net::Request &r) { r.setHeader("X-Id", "12\x7f"); }, "X-Id" },
        { "basic credentials stay base64",
            [](net::Request &r) {
                // The line break in the user name disappears into the base64 text, so
                // Authorization is acceptable. The cookie is what makes this request refusable,
                // and the refusal must name Cookie.
                r.setBasicAuth(u"u\r\nX: 1"_s, u"p"_s);
                r.setHeader("Cookie", "a=1\r\nX: 2");
            },
            "Cookie" },
        { "a header name with a line break",
            [](net::Request &r) {
                // Appended straight to the list, the name itself carries the line break.
                // unsafeHeader is expected to give that name back whole, break included.
                r.headers.append({ QByteArray("X-A\r\nX-B"), QByteArray("1") });
            },
            "X-A\r\nX-B" },
        { "a content type", [](net::Request &r) { r.contentType = "application/json\r\nX: 1"; },
            "Content-Type" },
        { "an id put into the path",
            [&](net::Request &r) { r.url = peer.url(u"/pathfind/12\r\nX: 1"_s); }, {} },
        { "an id percent-encoded into the query",
            [&](net::Request &r) { r.url = peer.url(u"/pathfind?id=12%0D%0AX:%201"_s); }, {} },
        { "a method that is not a token",
            [](net::Request &r) { r.method = "POST /smuggled HTTP/1.1\r\nX:"; }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the check that the peer saw nothing would also count requests of earlier
        // cases.
        peer.clearRequests();
        net::Request r = request("POST", u"/pathfind"_s);
        r.body = R"({"rota":1})";
        c.spoil(r);
        const net::Response res = net::send(r);
        EXPECT_EQ(res.status, 0);
        // Unsafe sets this apart from a network failure, which also has status 0. Together with
        // the empty request list it shows that the check comes before anything is sent.
        EXPECT_EQ(res.failure, net::Response::Failure::Unsafe);
        EXPECT_EQ(res.unsafeHeader, c.header);
        EXPECT_TRUE(peer.requests().isEmpty()) << peer.requests().value(0).target.data();
    }

    // A header the redirect hook adds is checked at that hop.
    peer.clearRequests();
    peer.route("POST", "/velho", Reply { 307, { { "Location", "/pathfind" } }, {} });
    net::Request r = request("POST", u"/velho"_s);
    r.onRedirect = [](net::Redirect &hop) {
        hop.next.setHeader("X-Token", "t\r\nX-Injetado: 1");
        return true;
    };
    const net::Response hop = net::send(r);
    EXPECT_EQ(hop.failure, net::Response::Failure::Unsafe);
    EXPECT_EQ(hop.unsafeHeader, "X-Token");
    // Only /velho was asked: the header was added after the 307 came back, and the check stopped
    // the next hop before it left.
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests()[0].path, "/velho");

    // The same call with a clean token goes as it always did.
    peer.clearRequests();
    net::Request clean = request("POST", u"/pathfind"_s);
    // Holds each punctuation mark that the bearer token syntax allows, so the check must not
    // refuse more than control characters.
    clean.setBearerToken(u"abc.def-ghi_jkl~+/="_s);
    // Bytes above 0x7F are not control characters, so a UTF-8 value passes.
    clean.setHeader("X-Id", "ação");
    EXPECT_EQ(net::send(clean).status, 200);
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests()[0].header("Authorization"), "Bearer abc.def-ghi_jkl~+/=");
}

TEST_F(HttpClientTest, FormEncodesFieldsInOrder)
{
    // A space becomes "+", so a real "+" has to become %2B; "&" and "=" are escaped as they would
    // otherwise part fields, and ã goes as its UTF-8 bytes %C3%A3. A null value keeps its field,
    // as "vazio=", rather than dropping it.
    EXPECT_EQ(net::formEncode({ { u"grant_type"_s, u"client_credentials"_s },
                  { u"nome"_s, u"João & Maria=1+1"_s }, { u"vazio"_s, QString() } }),
        "grant_type=client_credentials&nome=Jo%C3%A3o+%26+Maria%3D1%2B1&vazio=");
}

TEST_F(HttpClientTest, ReadsStatusHeadersAndTextInItsCharset)
{
    // The bytes E7 and E3 are ç and ã in ISO-8859-1 but broken as UTF-8, so the expected text
    // comes out only if text() heeds the charset of the header.
    peer.route("GET", "/latin",
        Reply { 500, { { "Content-Type", "text/plain; charset=ISO-8859-1" }, { "X-Id", "7" } },
            QByteArray("Ma\xe7\xe3 podre") });
    const net::Response res = net::send(request("GET", u"/latin"_s));
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.reason, "Internal Server Error");
    EXPECT_EQ(res.header("x-id"), "7");
    EXPECT_EQ(res.text(), u"Maçã podre"_s);
    // A 500 is still an answer: the failure stays None although the status reports an error.
    EXPECT_EQ(res.failure, net::Response::Failure::None);
}

// Answers whose text is made in every charset, of well-formed and broken bytes: a body and its
// Content-Type (none for some).
std::vector<net::Response> answersInEveryCharset(const QByteArray &echo = {})
{
    // Fragments that meet at every offset of the pieces' cuts: ASCII, two to four byte
    // sequences, a byte-order mark, and broken ones (a lone continuation, cut sequences, an
    // overlong form, a surrogate, past U+10FFFF).
    const char *const fragments[] = { "a", "{", "\"", ",", "\xC3\xA9", "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\x80", "\xE2\x82", "\xF0\x9F", "\xC0\xAF", "\xFF",
        "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3" };
    // A fixed seed gives the same bodies in each run, so a failure can be repeated. The state
    // carries over between calls of mixed(), which makes each of its bodies different.
    quint32 seed = 12345;
    const auto mixed = [&](qsizetype size) {
        QByteArray out;
        while (out.size() < size) {
            // The product wraps modulo 2^32, which is well defined for an unsigned type. The low
            // bits of such a generator repeat after a short period, so the choices below are taken
            // from higher ones.
            seed = seed * 1103515245u + 12345u;
            // Whole fragments are added until the size is reached, so the result can run a few
            // bytes over `size`.
            out += fragments[(seed >> 16) % std::size(fragments)];
            if (!echo.isEmpty() && (seed >> 8) % 64 == 0) out += echo;
        }
        return out;
    };
    // Repeats the three bytes C3 A9 61, so no two neighbouring bytes are both ASCII. As no power
    // of two divides by 3, round offsets fall off the unit's edge: 65536 = 3 * 21845 + 1 lands
    // between the two bytes of é. The 'a' is added apart because, written after \xA9, it would be
    // read as another digit of that escape.
    QByteArray noAsciiPair;
    while (noAsciiPair.size() < (600 << 10))
        noAsciiPair += QByteArray("\xC3\xA9") + 'a';
    // From empty through short well-formed and broken bodies to ones of several hundred KiB. The
    // 'b' stands apart for the same reason as the 'a' above. With no echo given, the entries built
    // on it shrink to nothing or to bare byte-order marks, which are cases as well.
    const QByteArray bodies[] = { {}, "Ma\xC3\xA7\xC3\xA3 podre", "\xEF\xBB\xBF{\"a\":1}",
        QByteArray("a\xE2\x82") + 'b', "{\"a\":\"\xF0\x9F\x98", "\x80\xC0\xAF\xED\xA0\x80z",
        "Ma\xe7\xe3 podre", mixed(100), mixed(1 << 20) + "\xF0\x9F", QByteArray(700 << 10, 'x'),
        QByteArray(300 << 10, '\xE9'), noAsciiPair, echo,
        "\xEF\xBB\xBF" + echo + "\xEF\xBB\xBF" + echo, mixed(3000) + echo };
    // No header at all, a type without a charset, UTF-8 spelled in lower case and in quotes before
    // another parameter, a charset other than UTF-8, and a name no decoder knows.
    const QByteArray types[] = { {}, "application/json", "application/json; charset=utf-8",
        "text/plain; charset=\"UTF-8\"; x=1", "text/plain; charset=ISO-8859-1",
        "text/plain; charset=no-such-charset" };
    std::vector<net::Response> out;
    for (const QByteArray &type : types)
        for (const QByteArray &body : bodies) {
            // The reference holds only until the next emplace_back, which may move the elements,
            // so the response is filled within this pass.
            net::Response &res = out.emplace_back();
            if (!type.isEmpty()) res.headers.append({ "Content-Type", type });
            res.body = body;
        }
    return out;
}

// The text taken out of a large body is decoded piece by piece inside its own block: it must be
// what text() gives, in every charset, for well-formed and broken bytes, at every cut.
TEST(HttpText, TakingTheTextGivesWhatTextGivesAndEmptiesTheBody)
{
    for (net::Response &res : answersInEveryCharset()) {
        // The text and the size have to be read first, since takeText() empties the body that both
        // come from.
        const QString expected = res.text();
        const qsizetype size = res.body.size();
        EXPECT_EQ(res.takeText(), expected)
            << res.header("Content-Type").constData() << ", " << size << " bytes";
        EXPECT_TRUE(res.body.isEmpty());
    }
}

// A peer's answer masked from its bytes where they are UTF-8 gives what its text masked gives,
// in every charset, whole and cut, with a secret echoed in it as it stands and escaped.
TEST(HttpText, TheAnswerMaskedIsItsTextMasked)
{
    const QString secret = u"s3nh@S\u00e9creta"_s;
    // Holds the secret twice: once as its UTF-8 bytes and once with é as the six characters of a
    // JSON escape.
    const QByteArray echo = "{\"eco\":\"" + secret.toUtf8() + "\",\"x\":\"s3nh@S\\u00e9creta\"}";
    net::Redaction secrets;
    secrets.add(secret);
    for (const net::Response &res : answersInEveryCharset(echo))
        for (const qsizetype limit :
            { qsizetype(-1), qsizetype(0), qsizetype(9), qsizetype(2000) }) {
            const QString expected = secrets.peerText(res.text(), limit);
            EXPECT_EQ(res.peerText(secrets, limit), expected)
                << res.header("Content-Type").constData() << ", " << res.body.size()
                << " bytes, limit " << limit;
            // Read as ISO-8859-1, the two bytes of é turn into two other letters, so the text
            // never holds the secret as such and this check would prove nothing.
            if (!res.header("Content-Type").contains("8859")) {
                EXPECT_FALSE(expected.contains(secret)) << res.body.size() << " bytes";
            }
        }
}

TEST_F(HttpClientTest, NothingArrivedIsStatusZero)
{
    net::Request refused;
    refused.url = QUrl(u"http://127.0.0.1:%1/x"_s.arg(HttpPeer::unusedPort()));
    const net::Response r1 = net::send(refused);
    EXPECT_EQ(r1.status, 0);
    EXPECT_EQ(r1.failure, net::Response::Failure::Connection);
    EXPECT_FALSE(r1.errorString.isEmpty());

    peer.setNeverAnswer(true);
    net::Request silent = request("POST", u"/lento"_s);
    silent.timeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const net::Response r2 = net::send(silent);
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(r2.failure, net::Response::Failure::Timeout);
    // A loose bound: it leaves a slow machine plenty of room beyond the 300 ms, yet fails for a
    // send that waits on long after its deadline.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(peer.requests().size(), 1); // it did reach the peer
}

TEST_F(HttpClientTest, RedirectPolicyIsPerCall)
{
    peer.route("POST", "/velho", Reply { 302, { { "Location", "/novo" } }, {} });
    // Only GET is routed here, so the 200 shows that the 302 turned the POST into a GET. The
    // response's url is that of the last hop, not the one asked for.
    peer.route("GET", "/novo", Reply { 200, {}, "novo" });
    net::Request r = request("POST", u"/velho"_s);
    r.body = "x";
    const net::Response followed = net::send(r);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "novo");
    EXPECT_EQ(followed.url.path(), u"/novo"_s);

    r.followRedirects = false;
    const net::Response kept = net::send(r);
    EXPECT_EQ(kept.status, 302);
    EXPECT_EQ(kept.header("Location"), "/novo");
}

TEST_F(HttpClientTest, DecompressesWhatTheServerCompressed)
{
    const QByteArray text = QByteArray("{\"a\":1}").repeated(50);
    peer.route("GET", "/gz", Reply { 200, { { "Content-Encoding", "gzip" } }, gzip(text) });
    peer.route("GET", "/plain", Reply { 200, { { "Content-Encoding", "gzip" } }, text });
    net::Request r = request("GET", u"/gz"_s);
    r.headers = { { "Accept-Encoding", "gzip, compress, deflate" } }; // Qt then leaves it to us
    EXPECT_EQ(net::send(r).body, text);
    r.url = peer.url(u"/plain"_s);
    EXPECT_EQ(net::send(r).body, text); // announced but not compressed: unchanged
    // With no Accept-Encoding of its own, this request leaves the unpacking to Qt, and the body
    // must come out the same either way.
    net::Request byQt = request("GET", u"/gz"_s);
    EXPECT_EQ(net::send(byQt).body, text);
    // Announced as deflate, yet the body is a ZIP entry: the expected text comes out only if the
    // entry's header and file name are skipped before inflating.
    peer.route("GET", "/zip", Reply { 200, { { "Content-Encoding", "deflate" } }, zipOf(text) });
    r.url = peer.url(u"/zip"_s);
    EXPECT_EQ(net::send(r).body, text);
}

TEST_F(HttpClientTest, GoesThroughAProxyThatAsksForCredentials)
{
    // The peer plays the proxy: a TLS request reaches it as a CONNECT for the server's address.
    peer.route("CONNECT", "pix.example.invalid:443", [](const fake::RecordedRequest &r) {
        // Asks for credentials until they come, then refuses the tunnel. No connection to the
        // server is needed, and names under .invalid never resolve.
        if (r.header("Proxy-Authorization").isEmpty())
            return Reply { 407, { { "Proxy-Authenticate", "Basic realm=\"proxy\"" } }, {} };
        return Reply { 403, {}, {} };
    });
    net::Request r;
    r.url = QUrl(u"https://pix.example.invalid/cob"_s);
    r.proxy = { u"127.0.0.1"_s, peer.port(), u"usuario"_s, u"s3nha"_s };
    EXPECT_EQ(net::send(r).status, 0); // the tunnel was refused
    const auto got = peer.requests();
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first().method, "CONNECT");
    EXPECT_EQ(got.first().target, "pix.example.invalid:443");
    // The first CONNECT may go out without credentials and be answered 407, so they are looked for
    // in the last one.
    EXPECT_EQ(got.last().header("Proxy-Authorization"),
        "Basic " + QByteArray("usuario:s3nha").toBase64());
    // The proxy's credentials belong in Proxy-Authorization only and must not turn up in the
    // header meant for the server.
    for (const auto &g : got)
        EXPECT_TRUE(g.header("Authorization").isEmpty());
}

TEST(HttpsClient, VerifiesTheServerAlways)
{
    HttpPeer trusted({ HttpPeer::Tls::Trusted });
    trusted.route("GET", "/", Reply { 200, {}, "seguro" });
    net::Request r;
    r.url = trusted.url();
    // The test authority is not among the system's, so the same peer that is accepted below is
    // refused here, as a Tls failure.
    const net::Response unknownAuthority = net::send(r);
    EXPECT_EQ(unknownAuthority.status, 0);
    EXPECT_EQ(unknownAuthority.failure, net::Response::Failure::Tls);

    r.caCertificates = { authority() };
    const net::Response ok = net::send(r);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "seguro");

    HttpPeer selfSigned({ HttpPeer::Tls::Untrusted });
    selfSigned.route("GET", "/", Reply { 200, {}, "x" });
    // The request still lists the test authority: adding one widens what is accepted but does not
    // turn verification off.
    r.url = selfSigned.url();
    EXPECT_EQ(net::send(r).status, 0);
}

TEST(HttpsClient, PresentsClientCertificates)
{
    HttpPeer peer({ HttpPeer::Tls::Trusted, true });
    peer.route("GET", "/", Reply { 200, {}, {} });
    const fake::IssuedCertificate mine = fake::issueClientCertificate(u"Empresa Cliente"_s);

    struct Case {
        const char *label;
        std::function<net::ClientCertificate()> load;
    };
    // The certificates are loaded by functions so that loading runs inside the loop, under the
    // label of its case. The DER pair goes through fromPem too, which therefore has to take both
    // encodings.
    const Case cases[] = {
        { "PFX with password",
            [&] { return net::ClientCertificate::fromPfx(mine.toPfx("s3"), "s3"); } },
        { "PEM pair",
            [&] { return net::ClientCertificate::fromPem(mine.certificatePem, mine.keyPem); } },
        { "DER pair",
            [&] { return net::ClientCertificate::fromPem(mine.certificateDer(), mine.keyDer()); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        net::Request r;
        r.url = peer.url();
        r.caCertificates = { authority() };
        r.clientCertificate = c.load();
        EXPECT_EQ(net::send(r).status, 200);
        EXPECT_EQ(peer.lastRequest().clientCertificateName, u"Empresa Cliente"_s);
    }
    // A wrong password or unreadable bytes must throw on loading, before there is a request that
    // could go out without the certificate.
    EXPECT_THROW(
        net::ClientCertificate::fromPfx(mine.toPfx("s3"), "errada"), net::CertificateError);
    EXPECT_THROW(net::ClientCertificate::fromPem("lixo", mine.keyPem), net::CertificateError);
}

} // namespace

namespace {

// Two peers on two ports of 127.0.0.1 are two origins.
TEST(HttpRedirects, NoCredentialHeaderOrBodyReachesAnotherOrigin)
{
    HttpPeer first, second;
    second.setFallback([](const fake::RecordedRequest &) { return Reply { 200, {}, "segundo" }; });
    first.route("GET", "/destino", Reply { 200, {}, "primeiro" });
    first.route("POST", "/destino", Reply { 200, {}, "primeiro" });
    const auto bearer = [](net::Request &r) { r.setBearerToken(u"tok-secreto"_s); };
    const auto basic = [](net::Request &r) { r.setBasicAuth(u"ana"_s, u"s3nha"_s); };
    const auto cookie = [](net::Request &r) { r.setHeader("Cookie", "sessao=42"); };
    const auto none = [](net::Request &) {};
    struct Case {
        const char *label;
        int status;
        QByteArray method;
        std::function<void(net::Request &)> credentials;
        bool toSecond;
        bool followed;
    };
    // To another origin, an Authorization header, a cookie or a body that a 307 would repeat stops
    // the redirect, and the caller gets the 3xx itself. A 302 turns the POST into a GET without
    // its body, so with no such header it goes on, and the X-Api-Key that every case sets is left
    // behind.
    const Case cases[] = {
        { "302 with a bearer token", 302, "POST", bearer, true, false },
        { "307 with a bearer token", 307, "POST", bearer, true, false },
        { "302 of a GET with basic authentication", 302, "GET", basic, true, false },
        { "307 with a cookie", 307, "POST", cookie, true, false },
        { "307 with a password in the body only", 307, "POST", none, true, false },
        { "302 with a password in the body only: a bare GET", 302, "POST", none, true, true },
        { "301 of a GET with a header of its own: a bare GET", 301, "GET", none, true, true },
        { "307 within the origin keeps everything", 307, "POST", bearer, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        first.clearRequests();
        second.clearRequests();
        const QUrl target = (c.toSecond ? second : first).url(u"/destino"_s);
        // Answers for this path change from case to case, so the route is set anew each time with
        // the case's status and target.
        first.route(
            c.method, "/entrar", Reply { c.status, { { "Location", target.toEncoded() } } });
        net::Request r;
        r.method = c.method;
        r.url = first.url(u"/entrar"_s);
        if (c.method == "POST") {
            r.body = "usuario=ana&senha=s3nha";
            r.contentType = "application/x-www-form-urlencoded";
        }
        r.headers = { { "X-Api-Key", "chave-secreta" } };
        c.credentials(r);
        const net::Response res = net::send(r);
        // `first` gets a second request only when the redirect is followed within it, as in the
        // last case; elsewhere it sees just /entrar.
        EXPECT_EQ(first.requests().size(), c.toSecond || !c.followed ? 1 : 2);
        if (!c.followed) {
            EXPECT_EQ(res.status, c.status);
            EXPECT_EQ(res.header("Location"), target.toEncoded());
            EXPECT_TRUE(second.requests().isEmpty());
            continue;
        }
        EXPECT_EQ(res.status, 200);
        EXPECT_EQ(res.url, target);
        if (!c.toSecond) {
            const auto got = first.lastRequest();
            // Within one origin a 307 repeats the request as it was: method, body, token and
            // custom header.
            EXPECT_EQ(got.method, "POST");
            EXPECT_EQ(got.body, r.body);
            EXPECT_EQ(got.header("Authorization"), "Bearer tok-secreto");
            EXPECT_EQ(got.header("X-Api-Key"), "chave-secreta");
            continue;
        }
        ASSERT_EQ(second.requests().size(), 1);
        const auto got = second.lastRequest();
        EXPECT_EQ(got.method, "GET");
        EXPECT_TRUE(got.body.isEmpty());
        EXPECT_TRUE(got.header("Authorization").isEmpty());
        EXPECT_TRUE(got.header("Cookie").isEmpty());
        EXPECT_TRUE(got.header("X-Api-Key").isEmpty());
        // The body was dropped with the change to GET, so the header that described it must go
        // too.
        EXPECT_TRUE(got.header("Content-Type").isEmpty());
    }
}

TEST(HttpRedirects, AClientCertificateStaysOnItsOriginAndHttpsNeverFallsToHttp)
{
    HttpPeer first({ HttpPeer::Tls::Trusted, true }), second({ HttpPeer::Tls::Trusted, true });
    HttpPeer plain;
    for (HttpPeer *p : { &second, &plain })
        p->setFallback([](const fake::RecordedRequest &) { return Reply { 200, {}, "x" }; });
    const fake::IssuedCertificate mine = fake::issueClientCertificate(u"Empresa Cliente"_s);
    struct Case {
        const char *label;
        QUrl target;
        bool certificate;
    };
    // Either change alone is enough to stop the redirect: a certificate that would be shown to
    // another origin, or a step down from https even with nothing to protect.
    const Case cases[] = {
        { "certificate, another https host", second.url(u"/y"_s), true },
        { "no credentials, https to http", plain.url(u"/y"_s), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        first.route("GET", "/x", Reply { 302, { { "Location", c.target.toEncoded() } } });
        net::Request r;
        r.url = first.url(u"/x"_s);
        // Needed for the handshake with `first`; without it the answer would be a Tls failure and
        // not the 302 under test.
        r.caCertificates = { authority() };
        if (c.certificate)
            r.clientCertificate = net::ClientCertificate::fromPem(mine.certificatePem, mine.keyPem);
        EXPECT_EQ(net::send(r).status, 302);
        // Neither target peer is cleared between cases, since neither may get a request in any of
        // them.
        EXPECT_TRUE(second.requests().isEmpty());
        EXPECT_TRUE(plain.requests().isEmpty());
    }
}

TEST(HttpRedirects, TheHookSeesEachHopAndCannotTakeCredentialsAway)
{
    HttpPeer first, second;
    second.setFallback([](const fake::RecordedRequest &) { return Reply { 200, {}, "x" }; });
    first.route("GET", "/a", Reply { 302, { { "Location", "/b" } } });
    first.route("GET", "/b", Reply { 302, { { "Location", second.url(u"/c"_s).toEncoded() } } });
    struct Hop {
        int count;
        bool sameOrigin;
        QString path;
    };
    QList<Hop> hops;
    net::Request r;
    r.url = first.url(u"/a"_s);
    // Runs after a redirect answer and before the next request. From /a it is called with count 1
    // for /b, and the token set here goes out with that request. /b then leads to /c on the other
    // peer, count 2; the token set again makes that hop one with credentials, so it is not
    // followed and the 302 of /b is returned.
    r.onRedirect = [&](net::Redirect &hop) {
        hops.append({ hop.count, hop.sameOrigin, hop.next.url.path() });
        EXPECT_EQ(hop.answer.status, 302);
        hop.next.setBearerToken(u"posto-de-volta"_s);
        return true;
    };
    EXPECT_EQ(net::send(r).status, 302);
    ASSERT_EQ(hops.size(), 2);
    EXPECT_EQ(hops[0].count, 1);
    EXPECT_TRUE(hops[0].sameOrigin);
    EXPECT_EQ(hops[0].path, u"/b"_s);
    EXPECT_EQ(hops[1].count, 2);
    EXPECT_FALSE(hops[1].sameOrigin);
    EXPECT_EQ(hops[1].path, u"/c"_s);
    EXPECT_EQ(first.lastRequest().header("Authorization"), "Bearer posto-de-volta");
    EXPECT_TRUE(second.requests().isEmpty());

    // Returning false ends the chain at once: the answer is the 302 of /a, under its own URL.
    r.onRedirect = [](net::Redirect &) { return false; };
    const net::Response stopped = net::send(r);
    EXPECT_EQ(stopped.status, 302);
    EXPECT_EQ(stopped.url.path(), u"/a"_s);
}

// Replies that never end, trickle, stop short or inflate without bound give a failure (status
// 0) with a clear reason, never an answer.
TEST(HttpBodies, HostilePeersGiveAFailureNotAnAnswer)
{
    using Failure = net::Response::Failure;
    HttpPeer peer;
    const QByteArray text = QByteArray("{\"valor\":\"1.00\"}").repeated(200);
    const QByteArray packed = gzip(text);
    QByteArray damaged = packed;
    // Inverts one byte in the middle and keeps the length, so the stream is damaged rather than
    // cut short. The cast is needed because ~ yields an int.
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
    // The inner function gives the same piece on each call and never an empty optional, so the
    // body has no end.
    const auto endlessly
        = [](QByteArray piece) { return [piece]() -> std::optional<QByteArray> { return piece; }; };
    const auto gz = fake::HeaderList { { "Content-Encoding", "gzip" } };
    struct Case {
        const char *label;
        Reply reply;
        std::function<void(net::Request &)> limits;
        Failure failure;
        QString reason; // in errorString
    };
    Reply endless { 200 };
    // Pieces of 64 KiB: sixteen fill the 1 MiB limit of its case exactly, and the next one exceeds
    // it.
    endless.more = endlessly(QByteArray(64 << 10, 'x'));
    Reply slow { 200, {}, "{" };
    slow.more = endlessly("x");
    // A byte every 100 ms keeps the connection busy, so the 500 ms deadline has to cover the whole
    // exchange and not the pause between two bytes.
    slow.pauseMs = 100;
    // Announces 1000 bytes, sends a few and closes. The status line had arrived, so the reason
    // still mentions HTTP 200 although the response's status is 0.
    Reply cut { 200, { { "Content-Length", "1000" } }, "{\"so o começo\":" };
    cut.close = true;
    // Announces 10 GiB (10 * 2^30) but sends one byte. TooLarge therefore has to come from the
    // announced length, before the early close could count as a lost connection.
    Reply huge { 200, { { "Content-Length", "10737418240" } }, "x" };
    huge.close = true;
    const auto none = [](net::Request &) {};
    // Zeros pack to about a thousandth of their size, so both bombs stay far below the 64 MiB body
    // limit as they travel, and only the limit on decoded bytes can stop them.
    const Case cases[] = {
        { "gzip bomb past the decoded limit", Reply { 200, gz, fake::gzipOfZeros(16 << 20) },
            [](net::Request &r) { r.maxDecodedBytes = 1 << 20; }, Failure::TooLarge,
            u"decompresses to more than 1 MiB"_s },
        { "gzip bomb past the default limit", Reply { 200, gz, fake::gzipOfZeros(200LL << 20) },
            // Inflating 128 MiB takes a while on a loaded machine: the size limit must trip,
            // not the default deadline.
            [](net::Request &r) { r.timeoutMs = 300000; }, Failure::TooLarge,
            u"more than 128 MiB"_s },
        { "endless body", endless, [](net::Request &r) { r.maxBodyBytes = 1 << 20; },
            Failure::TooLarge, u"larger than 1 MiB"_s },
        { "announced larger than the limit", huge, none, Failure::TooLarge,
            u"larger than 64 MiB"_s },
        { "body that trickles", slow, [](net::Request &r) { r.timeoutMs = 500; }, Failure::Timeout,
            u"500 ms"_s },
        { "body cut short", cut, none, Failure::Connection, u"HTTP 200"_s },
        { "gzip cut short", Reply { 200, gz, packed.left(packed.size() / 2) }, none, Failure::Other,
            u"ends early"_s },
        { "damaged gzip", Reply { 200, gz, damaged }, none, Failure::Other, u"damaged"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        peer.route("GET", "/r", c.reply);
        net::Request r;
        r.url = peer.url(u"/r"_s);
        c.limits(r);
        const net::Response res = net::send(r);
        EXPECT_EQ(res.status, 0);
        EXPECT_FALSE(res.arrived());
        EXPECT_EQ(res.failure, c.failure);
        EXPECT_TRUE(res.errorString.contains(c.reason)) << res.errorString.toStdString();
        // What had arrived before the failure is not handed over, so a caller cannot take a
        // partial body for a whole one.
        EXPECT_TRUE(res.body.isEmpty());
    }
    peer.route("GET", "/r", Reply { 200, gz, packed }); // and a sound one still arrives
    net::Request r;
    r.url = peer.url(u"/r"_s);
    EXPECT_EQ(net::send(r).body, text);
}

} // namespace

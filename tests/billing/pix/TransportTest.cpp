/*
 * Drives a payment provider's HTTP transport end to end against a fake HTTPS peer running in the
 * test process. The fixture wires the peer, the component and a test provider together; a test
 * scripts the peer's replies, makes a call through call() or through the location endpoint, then
 * compares what the peer recorded, what the caller got back and what the log collected.
 * PrepararHTTP() has to come before the path, query and body of a call are set, and the token
 * lives in the provider from one call to the next. Expected messages and log lines are compared as
 * literal text, so rewording one in the transport breaks a test here.
 */
#include "billing/pix/PixCDLoc.h"
#include "billing/pix/PixCDPSP.h"
#include "tests/billing/pix/PixTestSupport.h"

#include "tests/support/http/FakePeer.h"
#include "tests/support/http/TestCertificates.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using fake::HttpPeer;
using fake::RecordedRequest;
using fake::Reply;

namespace {

// A provider of our own: its base URL is the fake peer and each authentication hands out a new
// token with the validity the test chose.
class TestPSP : public TPSPCertificate {
public:
    // Tests may point this at another peer between calls, since ObterURLAmbiente() reads it
    // afresh.
    QString base;
    // Counts authentications and also numbers the tokens, so the Authorization header alone tells
    // which authentication a request relied on.
    int autenticacoes = 0;
    // Expiry handed over with the next token, as a point in time counted in days. Changing it does
    // not touch a token already held.
    text::DayCount validade = 0;
    QString ObterURLAmbiente(TPixCDAmbienteLoc) override { return base; }
    void Autenticar() override
    {
        // Incremented before the token is built, so the first token is tok-1 and the count always
        // equals the number of the latest one.
        ++autenticacoes;
        setToken(u"tok-%1"_s.arg(autenticacoes), {}, validade);
    }
    QString tokenAtual() const { return token(); }
};

// Shared setup for the transport tests. Each test gets its own peer, component and provider, so
// tokens, routes and log lines do not leak from one test to the next.
class PixTransport : public ::testing::Test {
protected:
    // The test authority must be trusted before any call, because the peer presents a certificate
    // that the client really verifies.
    static void SetUpTestSuite() { trustTestAuthority(); }
    void SetUp() override
    {
        // The three trailing slashes are deliberate input: the transport has to join base and
        // endpoint with a single slash, giving /api/v2/loc and not /api/v2////loc.
        psp.base = peer.url(u"/api/v2///"_s).toString();
        pix.setPSP(&psp);
        pix.QuandoGravarLog = [this](const QString &l, bool &) { log.append(l); };
    }
    // One endpoint call as the endpoints make it.
    int call(const QString &method, const QString &endPoint, const QStringList &path = {},
        const QByteArray &body = {}, QByteArray *reply = nullptr)
    {
        // Goes first because it clears the parameters left by the previous call; anything set
        // before it would be lost.
        psp.PrepararHTTP();
        psp.URLPathParams() = path;
        psp.Http().Document = body;
        QByteArray r;
        // Starts at -1, which is neither an HTTP status nor the 0 used for a failed exchange, so a
        // code that was never assigned shows up in the comparison.
        int code = -1;
        psp.AcessarEndPoint(method, endPoint, r, code);
        if (reply) *reply = r;
        return code;
    }
    QString logText() const { return log.join(u'\n'); }

    QStringList log; // first: the provider still writes to it while it goes
    HttpPeer peer { { HttpPeer::Tls::Trusted, true } };
    TPixCDLoc pix;
    // Declared last and therefore destroyed first, while the component it is attached to and the
    // log are still alive.
    TestPSP psp;
};

// The endpoint name is trimmed and gets its leading slash only if needed. Path parameters are
// encoded one by one, so the slash in a/b becomes %2F and does not open a new segment, while ç
// travels as the single Latin-1 byte E7 rather than as UTF-8.
TEST_F(PixTransport, BuildsTheUrlOfAnEndpointCall)
{
    peer.setFallback([](const RecordedRequest &) { return Reply { 200, {}, "{}" }; });
    call(u"GET"_s, u" /loc "_s, { u"123"_s });
    EXPECT_EQ(peer.lastRequest().target, "/api/v2/loc/123");
    call(u"GET"_s, u"/loc"_s, { u"a/b"_s, u"ç"_s });
    EXPECT_EQ(peer.lastRequest().target, "/api/v2/loc/a%2Fb/%E7");
    psp.PrepararHTTP();
    // The second entry has a value but no name and must vanish from the query, leaving only
    // revisao=2.
    psp.URLQueryParams().Lines = { u"revisao=2"_s, u"=x"_s };
    // Dropping the last three characters of the base removes exactly its trailing slashes. The
    // path parameters a/b and ç of the call before are gone too, thanks to PrepararHTTP().
    EXPECT_EQ(psp.CalcularURLEndPoint(u"GET"_s, u"/cob"_s),
        psp.base.left(psp.base.size() - 3) + u"/cob?revisao=2"_s);
    psp.URLQueryParams().Clear();
    // With no query parameters left, not even a bare question mark may remain.
    EXPECT_FALSE(psp.CalcularURLEndPoint(u"GET"_s, u"/cob"_s).contains(u'?'));
}

// A 301, 302 or 303 turns the POST into a GET without a body, while 307 repeats method and body. A
// relative target replaces the last path segment: next, seen from /api/v2/a/b, gives
// /api/v2/a/next.
TEST_F(PixTransport, FollowsRedirectsWithinTheHost)
{
    struct Case {
        const char *label;
        int code;
        QByteArray location;
        QByteArray method; // of the second request
        QByteArray path;
        bool body;
    };
    // In the 301 case the part of the location from the semicolon on must not reach the path of
    // the second request.
    const Case cases[] = {
        { "302 after POST becomes GET", 302, "next", "GET", "/api/v2/a/next", false },
        { "301 after POST becomes GET", 301, "next;x=1", "GET", "/api/v2/a/next", false },
        { "303 becomes GET", 303, "next", "GET", "/api/v2/a/next", false },
        { "307 keeps POST and body", 307, "next", "POST", "/api/v2/a/next", true },
        { "absolute path", 302, "/outro", "GET", "/outro", false },
        { "same host, full URL", 307, peer.url(u"/full"_s).toEncoded(), "POST", "/full", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the record so that the count of two below covers the redirect and its target of
        // this case alone.
        peer.clearRequests();
        peer.route("POST", "/api/v2/a/b", Reply { c.code, { { "Location", c.location } }, {} });
        peer.route(c.method, c.path, Reply { 201, {}, "{\"ok\":1}" });
        QByteArray reply;
        EXPECT_EQ(call(u"POST"_s, u"/a"_s, { u"b"_s }, "{\"corpo\":1}", &reply), 201);
        EXPECT_EQ(reply, "{\"ok\":1}");
        const auto got = peer.requests();
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[1].method, c.method);
        EXPECT_EQ(got[1].path, c.path);
        EXPECT_EQ(got[1].body, c.body ? QByteArray("{\"corpo\":1}") : QByteArray());
        // The token has to go along to the redirect target, which is acceptable only because the
        // target is on the same host.
        EXPECT_EQ(got[1].header("Authorization"), "Bearer " + psp.tokenAtual().toUtf8());
    }
}

// The first request plus eleven followed redirects make twelve requests, r0 to r11. The redirect
// answered by r11 is not followed; its 302 goes back to the caller and r12 is never asked.
TEST_F(PixTransport, FollowsElevenRedirectsAtMost)
{
    for (int i = 0; i < 12; ++i)
        peer.route("GET", "/api/v2/r" + QByteArray::number(i),
            Reply { 302, { { "Location", "r" + QByteArray::number(i + 1) } }, {} });
    peer.route("GET", "/api/v2/r12", Reply { 200, {}, {} });
    EXPECT_EQ(call(u"GET"_s, u"/r0"_s), 302);
    EXPECT_EQ(peer.requests().size(), 12);
    EXPECT_EQ(peer.lastRequest().path, "/api/v2/r11");
}

// A redirect is followed only if scheme, host and port all stay the same. The host is compared by
// name, so localhost counts as another server even when it leads to the same peer. A refused
// redirect is returned to the caller as the 307 it was.
TEST_F(PixTransport, RefusesARedirectToAnotherHostOrToPlainHttp)
{
    pix.setNivelLog(2);
    const QByteArray targets[] = {
        "https://localhost:" + QByteArray::number(peer.port()) + "/api/v2/roubo",
        "http://127.0.0.1:" + QByteArray::number(peer.port()) + "/api/v2/roubo",
        "https://127.0.0.1:" + QByteArray::number(HttpPeer::unusedPort()) + "/api/v2/roubo",
        "//localhost/api/v2/roubo",
    };
    peer.route("GET", "/api/v2/roubo", Reply { 200, {}, {} });
    for (const QByteArray &t : targets) {
        SCOPED_TRACE(t.constData());
        peer.clearRequests();
        log.clear();
        // A 307 is the strictest choice here, since following it would resend both the body and
        // the bearer token to the other server.
        peer.route("POST", "/api/v2/cob", Reply { 307, { { "Location", t } }, {} });
        EXPECT_EQ(call(u"POST"_s, u"/cob"_s, {}, "{\"chave\":1}"), 307);
        // One request means that nothing was sent to the target. The first target uses the peer's
        // own port, so following it would add a second entry.
        EXPECT_EQ(peer.requests().size(), 1);
        EXPECT_TRUE(logText().contains(u"Redirect recusado (outro servidor): "_s))
            << logText().toStdString();
    }
}

TEST_F(PixTransport, DecompressesAnnouncedReplies)
{
    pix.setNivelLog(3);
    const QByteArray json = R"({"id":1,"location":"pix.example.com/1"})";
    // In zlib's terms 15 is the largest window and the added 16 asks for a gzip wrapper, matching
    // the announced encoding.
    peer.route("GET", "/api/v2/gz",
        Reply { 200, { { "Content-Encoding", "gzip" } }, fake::deflated(json, 15 + 16) });
    // Announces gzip but sends plain JSON; the body must then reach the caller unchanged instead
    // of failing or coming out empty.
    peer.route("GET", "/api/v2/plain", Reply { 200, { { "Content-Encoding", "gzip" } }, json });
    QByteArray reply;
    call(u"GET"_s, u"/gz"_s, {}, {}, &reply);
    EXPECT_EQ(reply, json);
    EXPECT_TRUE(log.contains(u"    Decompress Content"_s));
    EXPECT_TRUE(peer.lastRequest().header("Accept-Encoding") == "gzip, compress, deflate");
    call(u"GET"_s, u"/plain"_s, {}, {}, &reply);
    EXPECT_EQ(reply, json);
}

// The provider asks for compressed replies itself; the HTTP layer's limits hold all the same,
// and a reply that breaks off is no reply.
TEST_F(PixTransport, AHostileReplyIsAFailure)
{
    struct Case {
        const char *label;
        Reply reply;
        QString title;
    };
    // Promises 500 bytes and delivers 8.
    Reply cut { 200, { { "Content-Length", "500" } }, R"({"id":1,)" };
    // Closing the connection ends the wait for the missing bytes, so the failure is a broken reply
    // and not a timeout.
    cut.close = true;
    // The first body is small on the wire but unpacks to 200 << 20, or 209,715,200, zero bytes, so
    // the size limit must apply to the unpacked data.
    const Case cases[] = {
        { "gzip bomb",
            Reply { 200, { { "Content-Encoding", "gzip" } }, fake::gzipOfZeros(200LL << 20) },
            u"a resposta excede o tamanho máximo permitido."_s },
        { "body cut short", cut, u"o servidor encerrou a conexão sem responder."_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        peer.route("GET", "/api/v2/loc/9", c.reply);
        EXPECT_FALSE(psp.epLoc().ConsultarLocation(u"9"_s));
        EXPECT_EQ(peer.lastRequest().header("Accept-Encoding"), "gzip, compress, deflate");
        const TPIXProblema &p = psp.epLoc().Problema();
        // The peer did send status 200 in both cases, but an exchange that fails midway is
        // reported as status 0, the same as no answer at all.
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.title,
            u"Falha na comunicação com o PSP (%1:%2): "_s.arg(peer.url(u"/"_s).host())
                    .arg(peer.port())
                + c.title + u" Tente novamente; se o problema continuar, contate o suporte."_s);
    }
}

// Title and detail come from a JSON problem body where it has them. Without a title the standard
// reason phrase for the status is used, and without a detail the raw body stands in, so a 404 with
// an empty body gives Not Found and an empty detail.
TEST_F(PixTransport, ErrorRepliesFillTheProblem)
{
    struct Case {
        const char *label;
        Reply reply;
        int status;
        QString title;
        QString detail;
    };
    const Case cases[] = {
        { "400 with a problem body",
            Reply { 400, { { "Content-Type", "application/problem+json" } },
                R"({"title":"Location inexistente","status":400,"detail":"O id não existe.","correlationId":"c-1"})" },
            400, u"Location inexistente"_s, u"O id não existe."_s },
        { "404 with no body", Reply { 404, {}, {} }, 404, u"Not Found"_s, QString() },
        { "500 with a page", Reply { 500, {}, "<html>falha</html>" }, 500,
            u"Internal Server Error"_s, u"<html>falha</html>"_s },
        { "problem without detail", Reply { 400, {}, R"({"title":"Inválido"})" }, 400,
            u"Inválido"_s, u"{\"title\":\"Inválido\"}"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        peer.route("GET", "/api/v2/loc/9", c.reply);
        EXPECT_FALSE(psp.epLoc().ConsultarLocation(u"9"_s));
        const TPIXProblema &p = psp.epLoc().Problema();
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.detail, c.detail);
    }
}

TEST_F(PixTransport, TimeOutGivesNoAnswerAndAProblem)
{
    pix.setTimeOut(300);
    peer.setNeverAnswer(true);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(u"9"_s));
    // elapsed() counts milliseconds. The bound leaves ample slack over the timeout of 300 yet
    // still proves that the call gave up by itself, as the peer never answers.
    EXPECT_LT(clock.elapsed(), 5000);
    const TPIXProblema &p = psp.epLoc().Problema();
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.title,
        u"Falha na comunicação com o PSP (%1:%2): o servidor não respondeu a tempo. Tente "
        u"novamente; se o problema continuar, contate o suporte."_s.arg(peer.url(u"/"_s).host())
            .arg(peer.port()));
}

// The call that meets the 401 fails and is not repeated; it only discards the token. The following
// call finds none, authenticates and travels with tok-2.
TEST_F(PixTransport, A401DropsTheTokenAndTheNextCallAuthenticates)
{
    peer.route("GET", "/api/v2/loc/1", Reply { 401, {}, {} });
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(u"1"_s));
    EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(psp.Autenticado());
    peer.route("GET", "/api/v2/loc/1", Reply { 200, {}, R"({"id":1})" });
    EXPECT_TRUE(psp.epLoc().ConsultarLocation(u"1"_s));
    EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer tok-2");
    EXPECT_EQ(psp.autenticacoes, 2);
}

TEST_F(PixTransport, TokenLife)
{
    peer.setFallback([](const RecordedRequest &) { return Reply { 200, {}, "{}" }; });
    QStringList announced;
    // Collects each token as it is announced, which also reveals the short-lived tok-2 that no
    // request carries.
    psp.OnDepoisAutenticar = [&](const QString &t, const text::DayCount &) { announced.append(t); };

    // Validity 0 is never renewed.
    call(u"GET"_s, u"/x"_s);
    call(u"GET"_s, u"/x"_s);
    EXPECT_EQ(psp.autenticacoes, 1);
    // A validity in the past renews at the next call.
    psp.validade = text::now() - 1.0 / 86400;
    psp.setClientID(u"outro"_s); // a new client id drops the token
    EXPECT_FALSE(psp.Autenticado());
    call(u"GET"_s, u"/x"_s); // authenticates (tok-2, already expired) and renews (tok-3)
    // One authentication from the first two calls plus two from this one. The renewed token is
    // expired as well and is sent all the same, so a call renews once and does not loop.
    EXPECT_EQ(psp.autenticacoes, 3);
    EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer tok-3");
    EXPECT_EQ(announced, (QStringList { u"tok-1"_s, u"tok-2"_s, u"tok-3"_s }));
    // Makes the next token one that does not expire, so that the checks below depend only on the
    // client id and secret.
    psp.validade = 0;
    psp.setClientID(u"outro"_s); // the same id keeps the token
    psp.setClientSecret(u"segredo"_s);
    EXPECT_FALSE(psp.Autenticado());
    psp.setClientSecret(u"segredo"_s);
    call(u"GET"_s, u"/x"_s);
    EXPECT_TRUE(psp.Autenticado());
    // Repeating the same secret with a token in hand must keep it; only a changed value drops it.
    psp.setClientSecret(u"segredo"_s);
    EXPECT_TRUE(psp.Autenticado());
}

TEST_F(PixTransport, ManualAuthenticationNeedsAValidity)
{
    peer.setFallback([](const RecordedRequest &) { return Reply { 200, {}, "{}" }; });
    pix.setNivelLog(4);
    text::DayCount dada = 0;
    // The hook supplies token and validity through its reference parameters. It reads dada at each
    // call, so the test switches from an ignored answer to an accepted one by changing that
    // variable.
    psp.OnAntesAutenticar = [&](QString &t, text::DayCount &v) {
        t = u"tok-de-fora-9f3"_s;
        v = dada;
    };
    call(u"GET"_s, u"/x"_s);
    EXPECT_EQ(psp.autenticacoes, 1); // validity 0: ignored
    EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer tok-1");

    // Drops tok-1, which has validity 0 and would otherwise stay in use, so that the hook is asked
    // again.
    psp.setClientID(u"novo"_s);
    // One day ahead. With a validity given, the hook's token is taken and Autenticar() is not
    // called, which is why the count stays at 1.
    dada = text::now() + 1;
    call(u"GET"_s, u"/x"_s);
    EXPECT_EQ(psp.autenticacoes, 1);
    EXPECT_EQ(peer.lastRequest().header("Authorization"), "Bearer tok-de-fora-9f3");
    EXPECT_TRUE(logText().contains(u"Efetuada autenticação manual\r\n - Validade: "_s));
    // The log reports the manual authentication and its validity but must not show the token, even
    // at level 4.
    EXPECT_FALSE(logText().contains(u"tok-de-fora-9f3"_s));
}

TEST_F(PixTransport, HooksChangeWhatTravels)
{
    pix.setNivelLog(4);
    peer.setFallback([](const RecordedRequest &) { return Reply { 200, {}, "original" }; });
    // Works on the finished URL, so the added text lands after the endpoint: /api/v2/cob becomes
    // /api/v2/cob/extra.
    psp.QuandoAcessarEndPoint = [](const QString &, QString &url, QString &method) {
        url += u"/extra"_s;
        method = u"PUT"_s;
    };
    // Runs before sending; headers are whole lines of name and value, and the replaced body is
    // what the peer receives.
    psp.QuandoTransmitirHttp = [](QString &, QString &, QStringList &headers, QByteArray &body) {
        headers.append(u"X-Empresa: 7"_s);
        body = "trocado";
    };
    // Changes only what the caller gets. The peer still answered 200 with original, and the log
    // has to keep both versions.
    psp.QuandoReceberRespostaHttp
        = [](const QString &, const QString &, QStringList &, int &code, QByteArray &body) {
              code = 201;
              body = "mudado";
          };
    QByteArray reply;
    EXPECT_EQ(call(u"POST"_s, u"/cob"_s, {}, "inicial", &reply), 201);
    EXPECT_EQ(reply, "mudado");
    const auto got = peer.lastRequest();
    EXPECT_EQ(got.method, "PUT");
    EXPECT_EQ(got.path, "/api/v2/cob/extra");
    EXPECT_EQ(got.header("X-Empresa"), "7");
    EXPECT_EQ(got.body, "trocado");
    for (const QString &line :
        { u"  URL modificada: "_s, u"  Method modificado: POST -> PUT"_s, u"  Body Modificado:"_s,
            u"  Body Original:\r\ninicial"_s, u"  ResultCode modificado: 200 -> 201"_s,
            u"  RespostaHttp Original:\r\noriginal"_s, u"  RespostaHttp Modificada:"_s })
        EXPECT_TRUE(logText().contains(line)) << line.toStdString();
}

// Certificate and key may come as PEM or DER, as text or as file, or together in a
// password-protected PFX. Each way must lead to the same certificate being presented in the TLS
// handshake.
TEST_F(PixTransport, PresentsTheClientCertificateAsFileOrText)
{
    peer.setFallback([](const RecordedRequest &) { return Reply { 200, {}, "{}" }; });
    const fake::IssuedCertificate mine = fake::issueClientCertificate(u"Frigorifico Modelo"_s);
    // Removes its directory when it goes out of scope, so it has to outlive the calls that read
    // the files.
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        // The file object is destroyed on return, which flushes and closes it before anyone reads
        // the path.
        return f.fileName();
    };
    const QString certFile = write(u"cert.pem"_s, mine.certificatePem);
    const QString keyFile = write(u"key.der"_s, mine.keyDer());
    const QString pfxFile = write(u"cert.pfx"_s, mine.toPfx("s3nh@"));
    pix.setNivelLog(4);

    struct Case {
        const char *label;
        std::function<void(TPSPCertificate &)> set;
    };
    const Case cases[] = {
        { "PEM texts",
            [&](TPSPCertificate &p) {
                p.setCertificado(mine.certificatePem);
                p.setChavePrivada(mine.keyPem);
            } },
        { "DER texts",
            [&](TPSPCertificate &p) {
                p.setCertificado(mine.certificateDer());
                p.setChavePrivada(mine.keyDer());
            } },
        { "files",
            [&](TPSPCertificate &p) {
                p.setArquivoCertificado(certFile);
                p.setArquivoChavePrivada(keyFile);
            } },
        { "PFX text",
            [&](TPSPCertificate &p) {
                p.setPFX(mine.toPfx("s3nh@"));
                p.setSenhaPFX("s3nh@");
            } },
        { "PFX file",
            [&](TPSPCertificate &p) {
                p.setArquivoPFX(pfxFile);
                p.setSenhaPFX("s3nh@");
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new provider for each case, so that a certificate set by one case cannot make the next
        // one pass.
        TestPSP p;
        p.base = psp.base;
        pix.setPSP(&p);
        c.set(p);
        log.clear();
        QByteArray r;
        int code = 0;
        p.PrepararHTTP();
        p.AcessarEndPoint(u"GET"_s, u"/x"_s, r, code);
        EXPECT_EQ(code, 200);
        // The name is read on the peer's side, which proves that the certificate was really
        // presented and not merely loaded.
        EXPECT_EQ(peer.lastRequest().clientCertificateName, u"Frigorifico Modelo"_s);
        // BEGIN opens every PEM block, so its absence shows that neither certificate nor key text
        // was logged; the next check does the same for the PFX password.
        EXPECT_FALSE(logText().contains(u"BEGIN"_s));
        EXPECT_FALSE(logText().contains(u"s3nh@"_s));
    }

    // The file and the text of one kind exclude each other.
    TPSPCertificate p;
    p.setCertificado("x");
    // Setting the file clears the text set before, and the blanks around the name are trimmed.
    p.setArquivoCertificado(u" a.pem "_s);
    EXPECT_EQ(p.ArquivoCertificado(), u"a.pem"_s);
    EXPECT_TRUE(p.Certificado().isEmpty());
    p.setChavePrivada("k");
    p.setArquivoChavePrivada(keyFile);
    p.setPFX("p");
    EXPECT_TRUE(p.ArquivoPFX().isEmpty());

    // The TLS line names the files only.
    TestPSP files;
    files.base = psp.base;
    pix.setPSP(&files);
    files.setArquivoCertificado(certFile);
    files.setArquivoChavePrivada(keyFile);
    log.clear();
    QByteArray r;
    int code = 0;
    files.PrepararHTTP();
    files.AcessarEndPoint(u"GET"_s, u"/x"_s, r, code);
    // The key comes before the certificate, each on its own line; the line breaks at both ends
    // make sure nothing else is attached to either path.
    EXPECT_TRUE(logText().contains(u"\r\nHttp.Sock.SSL.PrivateKeyFile: "_s + keyFile
        + u"\r\nHttp.Sock.SSL.CertificateFile: "_s + certFile + u"\r\n"_s));
}

TEST_F(PixTransport, VerifiesTheServerAlways)
{
    // Its certificate does not come from the trusted authority, so the handshake has to fail
    // although the route would answer 200.
    HttpPeer stranger({ HttpPeer::Tls::Untrusted });
    stranger.route("GET", "/api/v2/loc/1", Reply { 200, {}, "{}" });
    psp.base = stranger.url(u"/api/v2"_s).toString();
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(u"1"_s));
    // No HTTP reply exists when the handshake fails, hence status 0 and a message about the
    // certificate and the clock.
    EXPECT_EQ(psp.epLoc().Problema().status, 0);
    EXPECT_EQ(psp.epLoc().Problema().title,
        u"Falha na comunicação com o PSP (%1:%2): a conexão segura foi recusada (verifique o "
        u"certificado digital e a data e a hora do computador). Tente novamente; se o problema "
        u"continuar, contate o suporte."_s.arg(stranger.url(u"/"_s).host())
            .arg(stranger.port()));
}

TEST_F(PixTransport, NeedsAComponentAndABaseUrl)
{
    TPSPCertificate sozinho;
    QByteArray r;
    int code = 0;
    EXPECT_EQ(messageOf([&] { sozinho.PrepararHTTP(); }), u"Componente PSP não atribuido"_s);
    // The missing component is detected before any connection is tried, so the host in this URL is
    // never contacted.
    EXPECT_EQ(messageOf([&] { sozinho.TransmitirHttp(u"GET"_s, u"https://x"_s, r, code); }),
        u"Componente PSP não atribuido"_s);
    TPixCDLoc outro;
    outro.setPSP(&sozinho);
    outro.setNivelLog(1);
    QStringList lines;
    outro.QuandoGravarLog = [&](const QString &l, bool &) { lines.append(l); };
    EXPECT_EQ(messageOf([&] { sozinho.CalcularURLEndPoint(u"GET"_s, u"/loc"_s); }),
        u"Método ObterURLAmbiente não implementado na Classe TPSPCertificate"_s);
    // Once a component is attached, the error is also written to its log, prefixed with the
    // exception class, besides being raised to the caller.
    EXPECT_EQ(lines.value(0),
        u"EPixHttpException: Método ObterURLAmbiente não implementado na Classe TPSPCertificate"_s);
}

TEST_F(PixTransport, LocationEndpointCreatesAndReads)
{
    // Name and city of the receiver are set first because the component builds the QR code text,
    // which the test compares further down.
    pix.Recebedor().setNome(u"Loja"_s);
    pix.Recebedor().setCidade(u"Curitiba"_s);
    peer.route("POST", "/api/v2/loc",
        Reply { 201, {},
            R"({"id":7001,"location":"pix.example.com/qr/v2/abc","tipoCob":"cob","criacao":"2024-03-01T12:00:00Z"})" });
    EXPECT_TRUE(psp.epLoc().CriarLocation(u"TX-LOG-ONLY"_s));
    const auto sent = peer.lastRequest();
    // The argument given to CriarLocation() must not appear in the request. With no charge type
    // chosen, a fixed default body is sent, recognisable by the blanks around its colon.
    EXPECT_EQ(sent.body, R"({"tipoCob" : "cob"})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(psp.epLoc().LocCompleta().id, 7001);
    // After a creation the copy-and-paste text is the dynamic QR code built from the returned
    // location.
    EXPECT_EQ(psp.epLoc().CopiaECola(),
        pix.GerarQRCodeDinamico(u"pix.example.com/qr/v2/abc"_s, {}, Currency()));
    psp.epLoc().LocSolicitada().tipoCob = TPIXTipoCobranca::tcoCobV;
    psp.epLoc().CriarLocation({});
    EXPECT_EQ(peer.lastRequest().body, R"({"tipoCob":"cobv"})");
    // The request object is reset after the call, so the type cobv does not carry over into the
    // next creation.
    EXPECT_EQ(psp.epLoc().LocSolicitada().tipoCob, TPIXTipoCobranca::tcoNenhuma);

    peer.route("POST", "/api/v2/loc",
        Reply { 400, {}, R"({"title":"Tipo inválido","status":400,"detail":"tipoCob"})" });
    EXPECT_FALSE(psp.epLoc().CriarLocation({}));
    EXPECT_EQ(psp.epLoc().Problema().title, u"Tipo inválido"_s);
    // A failed creation must also clear the text left by the earlier success, or a caller could
    // show a stale code.
    EXPECT_TRUE(psp.epLoc().CopiaECola().isEmpty());

    peer.clearRequests();
    // An empty id is refused locally: the call returns false and the peer sees no request.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation({}));
    EXPECT_TRUE(peer.requests().isEmpty());
    peer.route("GET", "/api/v2/loc/7001",
        Reply { 200, {}, R"({"id":7001,"location":"pix.example.com/qr/v2/abc"})" });
    EXPECT_TRUE(psp.epLoc().ConsultarLocation(u"7001"_s));
    EXPECT_EQ(psp.epLoc().LocCompleta().location, u"pix.example.com/qr/v2/abc"_s);
    // Reading a location fills LocCompleta() but not the copy-and-paste text, even though the
    // location is known.
    EXPECT_TRUE(psp.epLoc().CopiaECola().isEmpty());
}

// At level 4 the header is still logged, but with its value masked, so a reader can tell that a
// token was sent without seeing it.
TEST_F(PixTransport, LogLeavesOutTheBearerToken)
{
    pix.setNivelLog(4);
    peer.setFallback([](const RecordedRequest &) { return Reply { 200, {}, "{}" }; });
    call(u"GET"_s, u"/x"_s);
    EXPECT_TRUE(logText().contains(u"Authorization:******"_s));
    EXPECT_FALSE(logText().contains(u"tok-1"_s));
    for (const QString &line :
        { u"AcessarEndPoint( GET, /x )"_s, u"TransmitirHttp( GET, "_s, u"ConfigurarHTTP"_s,
            u"ConfigurarProxy"_s, u"ConfigurarTimeOut"_s, u"  ResultCode: 200 - OK"_s,
            u"  ResultCode:200"_s, u"  Resp.Headers:"_s, u"  Sock.LastError: 0"_s })
        EXPECT_TRUE(logText().contains(line)) << line.toStdString();
}

} // namespace

#include "billing/pix/PixCDLoc.h"
#include "billing/pix/PixCDPSPItau.h"
#include "tests/billing/pix/FakeItau.h"
#include "tests/billing/pix/PixTestSupport.h"

#include "tests/support/http/TestCertificates.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using fake::RecordedRequest;
using fake::Reply;

namespace {

class PixItau : public ::testing::Test {
protected:
    static void SetUpTestSuite() { trustTestAuthority(); }
    void SetUp() override
    {
        psp.Hosts = { itau.host(), itau.host(), itau.host() };
        pix.setPSP(&psp);
        psp.setClientID(itau.clientId);
        psp.setClientSecret(itau.clientSecret);
        psp.setChavePIX(u"11222333000181"_s);
        pix.Recebedor().setNome(u"Frigorífico Modelo"_s);
        pix.Recebedor().setCidade(u"São Paulo"_s);
        pix.Recebedor().setUF(u"SP"_s);
        pix.DadosAutomacao().NomeAplicacao = u"ERP Velka"_s;
        pix.QuandoGravarLog = [this](const QString &l, bool &) { log.append(l); };
    }
    void useClientCertificate()
    {
        psp.setCertificado(mine.certificatePem);
        psp.setChavePrivada(mine.keyPem);
    }
    QString base(const char *path) const
    {
        return u"https://"_s + itau.host() + QLatin1StringView(path);
    }

    QStringList log; // first: the provider still writes to it while it goes
    FakeItau itau;
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    const fake::IssuedCertificate mine = fake::issueClientCertificate(u"Cliente Itau"_s);
};

TEST_F(PixItau, SandboxTokenAndHeaders)
{
    useClientCertificate(); // outside production it stays home
    EXPECT_TRUE(psp.epLoc().CriarLocation({}));
    const auto token = itau.requestsOf("token");
    ASSERT_EQ(token.size(), 1);
    EXPECT_EQ(token[0].method, "POST");
    EXPECT_EQ(token[0].path, "/api/jwt");
    EXPECT_EQ(token[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(token[0].body,
        "grant_type=client_credentials&client_id=cliente-pix-1"
        "&client_secret=s3gr3do%2B%2F%3D%26%25x");
    EXPECT_TRUE(token[0].header("Authorization").isEmpty());
    EXPECT_TRUE(token[0].header("x-sandbox-token").isEmpty());
    EXPECT_TRUE(token[0].clientCertificateName.isEmpty());

    const auto loc = itau.requestsOf("loc.post");
    ASSERT_EQ(loc.size(), 1);
    EXPECT_EQ(loc[0].path, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc");
    EXPECT_EQ(loc[0].header("Authorization"), "Bearer " + itau.lastToken().toLatin1());
    EXPECT_EQ(loc[0].header("x-sandbox-token"), itau.lastToken().toLatin1());
    EXPECT_TRUE(loc[0].clientCertificateName.isEmpty());
    static const QRegularExpression guid(
        u"^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"_s);
    const QString c1 = QString::fromLatin1(token[0].header("x-correlationID"));
    const QString c2 = QString::fromLatin1(loc[0].header("x-correlationID"));
    EXPECT_TRUE(guid.match(c1).hasMatch()) << c1.toStdString();
    EXPECT_TRUE(guid.match(c2).hasMatch()) << c2.toStdString();
    EXPECT_NE(c1, c2);
    EXPECT_NEAR(psp.ValidadeToken(), text::now() + 3600.0 / 86400, 60.0 / 86400);
}

TEST_F(PixItau, ProductionUsesMutualTlsAndNoSandboxExtras)
{
    pix.setAmbiente(TPixCDAmbienteLoc::ambProducao);
    useClientCertificate();
    psp.SandboxStatusCode = u"201"_s;
    psp.xCorrelationID = u" corr-fixa "_s;
    EXPECT_TRUE(psp.epLoc().ConsultarLocation(u"1"_s) == false); // no such location: 404
    const auto got = itau.requests();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].path, "/as/token.oauth2");
    EXPECT_EQ(got[1].target, "/pix_recebimentos/v2/loc/1");
    for (const auto &r : got) {
        EXPECT_EQ(r.clientCertificateName, u"Cliente Itau"_s);
        EXPECT_TRUE(r.header("x-sandbox-token").isEmpty());
        EXPECT_EQ(r.header("x-correlationID"), "corr-fixa");
    }
}

TEST_F(PixItau, SandboxStatusCodeOnlyOutsideProduction)
{
    psp.SandboxStatusCode = u"422"_s;
    psp.epLoc().ConsultarLocation(u"5"_s);
    EXPECT_EQ(itau.requestsOf("loc.get").value(0).target,
        "/sandboxapi/pix_recebimentos_ext_v2/v2/loc/5?status_code=422");

    pix.setAmbiente(TPixCDAmbienteLoc::ambPreProducao);
    useClientCertificate();
    itau.peer.clearRequests();
    psp.epLoc().ConsultarLocation(u"5"_s);
    const auto r = itau.requestsOf("loc.get").value(0);
    EXPECT_EQ(r.target, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc/5?status_code=422");
    EXPECT_TRUE(r.header("x-sandbox-token").isEmpty());
    EXPECT_TRUE(r.clientCertificateName.isEmpty());
}

TEST_F(PixItau, TokenFailuresRaise)
{
    const QString url = base("/api/jwt");
    struct Case {
        const char *label;
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        { "401",
            [&] {
                itau.replyNext("token", Reply { 401, {}, R"({"error":"invalid_client"})" });
            },
            u"Erro HTTP: 401, Metodo: POST, URL: "_s + url },
        { "500",
            [&] {
                itau.replyNext("token", Reply { 500, {}, "falha" });
            },
            u"Erro HTTP: 500, Metodo: POST, URL: "_s + url },
        { "200 without a token",
            [&] {
                itau.replyNext(
                    "token", Reply { 200, {}, R"({"access_token":"  ","expires_in":3600})" });
            },
            u"Erro de Autenticação"_s },
        { "200 that is no JSON",
            [&] {
                itau.replyNext("token", Reply { 200, {}, "<html/>" });
            },
            u"Os dados recebidos estão em formato inválido"_s },
        { "redirect to another host",
            [&] {
                itau.replyNext("token",
                    Reply { 307,
                        { { "Location",
                            "https://localhost:" + QByteArray::number(itau.peer.port())
                                + "/api/jwt" } },
                        {} });
            },
            u"Erro HTTP: 307, Metodo: POST, URL: "_s + url },
        { "time-out",
            [&] {
                pix.setTimeOut(300);
                itau.delayNext("token", 1500);
            },
            u"Erro HTTP: 0, Metodo: POST, URL: "_s + url },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        itau.peer.clearRequests();
        c.arrange();
        const QString message = messageOf([&] { psp.epLoc().CriarLocation({}); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_FALSE(psp.Autenticado());
        EXPECT_TRUE(itau.requestsOf("loc.post").isEmpty());
        // Nothing followed the refused redirect. A slow machine may give up on the time-out
        // before the request is even sent: at most one went out either way.
        EXPECT_LE(itau.requests().size(), 1);
    }
    itau.delayNext("token", 0); // a delay the time-out left unused
    pix.setTimeOut(90000);
    EXPECT_TRUE(psp.epLoc().CriarLocation({})); // the next call asks again
}

TEST_F(PixItau, A401RenewsTheTokenOnTheNextCall)
{
    EXPECT_TRUE(psp.epLoc().CriarLocation({}));
    itau.revokeTokens();
    EXPECT_FALSE(psp.epLoc().CriarLocation({}));
    EXPECT_EQ(psp.epLoc().Problema().status, 401);
    EXPECT_EQ(psp.epLoc().Problema().title, u"Não autorizado"_s);
    EXPECT_FALSE(psp.Autenticado());
    EXPECT_TRUE(psp.epLoc().CriarLocation({}));
    EXPECT_EQ(itau.tokensIssued(), 2);
}

TEST_F(PixItau, LogHoldsNoSecret)
{
    QTemporaryDir dir;
    pix.ArqLOG = dir.filePath(u"pix.log"_s);
    pix.setNivelLog(4);
    psp.setSenhaPFX("senha-do-pfx");
    psp.setChavePrivada(mine.keyPem);
    psp.epLoc().CriarLocation({});
    psp.SolicitarCertificado(u"token-temporario-77"_s);
    itau.revokeTokens();
    psp.epLoc().CriarLocation({});
    psp.epLoc().CriarLocation({}); // 401: the token goes
    itau.replyNext("token", Reply { 401, {}, R"({"error":"invalid_client"})" });
    messageOf([&] { psp.epLoc().CriarLocation({}); }); // and no new one comes

    QFile f(pix.ArqLOG);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = text::fromWindows1252(f.readAll());
    ASSERT_TRUE(text.contains(u"TransmitirHttp( POST, "_s + base("/api/jwt")));
    ASSERT_TRUE(text.contains(u"x-correlationID: {"_s));
    // The token exchange's body is the one mask, whole.
    EXPECT_TRUE(text.contains(u"Req.Body:\r\n******\r\n"_s)) << text.toStdString();
    QStringList secrets = { itau.clientSecret, pix::urlEncode(itau.clientSecret), u"senha-do-pfx"_s,
        u"token-temporario-77"_s, u"segredo-novo"_s, u"PRIVATE KEY"_s, u"tok-"_s, u"ref-"_s };
    for (const QString &s : secrets)
        EXPECT_FALSE(text.contains(s)) << s.toStdString();
}

class PixItauCsr : public PixItau {
protected:
    static QByteArray rsaKey()
    {
        static const QByteArray key = [] {
            bool ok = false;
            const QByteArray k = runOpenssl({ u"genpkey"_s, u"-algorithm"_s, u"RSA"_s,
                                                u"-pkeyopt"_s, u"rsa_keygen_bits:2048"_s },
                {}, &ok);
            EXPECT_TRUE(ok) << k.toStdString();
            return k;
        }();
        return key;
    }
};

TEST_F(PixItauCsr, VerifiesWithTheStatedSubjectAndSha512)
{
    psp.setChavePrivada(rsaKey());
    const QString csr = psp.GerarCertificadoCSR();
    EXPECT_TRUE(csr.startsWith(u"-----BEGIN CERTIFICATE REQUEST-----"_s));
    bool ok = false;
    const QByteArray verify
        = runOpenssl({ u"req"_s, u"-verify"_s, u"-noout"_s }, csr.toLatin1(), &ok);
    EXPECT_TRUE(ok) << verify.toStdString();
    EXPECT_TRUE(verify.contains("verify OK")) << verify.toStdString();
    const QByteArray subject = runOpenssl(
        { u"req"_s, u"-noout"_s, u"-subject"_s, u"-nameopt"_s, u"oneline"_s }, csr.toLatin1(), &ok);
    EXPECT_EQ(subject.trimmed(),
        "subject=C = BR, ST = SP, L = Sao Paulo, OU = ERP Velka, "
        "O = Frigorifico Modelo, CN = cliente-pix-1");
    const QByteArray textForm
        = runOpenssl({ u"req"_s, u"-noout"_s, u"-text"_s }, csr.toLatin1(), &ok);
    EXPECT_TRUE(textForm.contains("Signature Algorithm: sha512WithRSAEncryption"))
        << textForm.toStdString();
    EXPECT_FALSE(textForm.contains("emailAddress"));
}

TEST_F(PixItauCsr, FindsItsKeyAndNamesWhatIsMissing)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(u"chave.pem"_s);
    {
        QFile f(keyFile);
        f.open(QIODevice::WriteOnly);
        f.write(rsaKey());
    }
    psp.setArquivoChavePrivada(keyFile);
    EXPECT_TRUE(psp.GerarCertificadoCSR().contains(u"CERTIFICATE REQUEST"_s));

    // Neither file nor text: the application is asked, and a PFX brings its key.
    psp.setArquivoChavePrivada(dir.filePath(u"nao-existe.pem"_s));
    psp.setSenhaPFX("s3");
    std::vector<TOpenSSLCredential> asked;
    psp.QuandoNecessitarCredenciais = [&](const TOpenSSLCredential &t, QByteArray &resposta) {
        asked.push_back(t);
        resposta = mine.toPfx("s3");
    };
    bool ok = false;
    runOpenssl({ u"req"_s, u"-verify"_s, u"-noout"_s }, psp.GerarCertificadoCSR().toLatin1(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(asked, std::vector { TOpenSSLCredential::crePrivKey });
    psp.QuandoNecessitarCredenciais = nullptr;
    EXPECT_EQ(messageOf([&] { psp.GerarCertificadoCSR(); }),
        u"Arquivo da chave privada não encontrado: "_s + dir.filePath(u"nao-existe.pem"_s));
    psp.setArquivoChavePrivada({});
    EXPECT_EQ(
        messageOf([&] { psp.GerarCertificadoCSR(); }), u"Propriedade ChavePrivada não atribuida"_s);
    psp.setChavePrivada("-----BEGIN PRIVATE KEY-----\nlixo\n-----END PRIVATE KEY-----\n");
    EXPECT_EQ(messageOf([&] { psp.GerarCertificadoCSR(); }),
        u"Chave privada inválida ou senha incorreta."_s);

    psp.setChavePrivada(rsaKey());
    struct Case {
        const char *label;
        std::function<void()> clear;
        QString property;
    };
    const Case cases[] = {
        { "application", [&] { pix.DadosAutomacao().NomeAplicacao = u"  "_s; },
            u"PixCD.DadosAutomacao.NomeAplicacao"_s },
        { "state", [&] { pix.Recebedor().setUF({}); }, u"PixCD.Recebedor.UF"_s },
        { "city", [&] { pix.Recebedor().setCidade({}); }, u"PixCD.Recebedor.Cidade"_s },
        { "name", [&] { pix.Recebedor().setNome({}); }, u"PixCD.Recebedor.Nome"_s },
        { "client id", [&] { psp.setClientID({}); }, u"ClientID"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        c.clear();
        EXPECT_EQ(messageOf([&] { psp.GerarCertificadoCSR(); }),
            u"Propriedade %1 não atribuida"_s.arg(c.property));
    }
}

TEST_F(PixItauCsr, RequestsAndRenewsTheCertificate)
{
    psp.setChavePrivada(rsaKey());
    // Sandbox: a token first, the CSR as text with the held token or the temporary one.
    const QString cert = psp.SolicitarCertificado({});
    EXPECT_TRUE(cert.contains(u"BEGIN CERTIFICATE"_s));
    auto req = itau.requestsOf("cert").value(0);
    EXPECT_EQ(req.path, "/sandboxapi/seguranca/v1/certificado/solicitacao");
    EXPECT_EQ(req.header("Content-Type"), "text/plain");
    EXPECT_TRUE(req.body.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
    EXPECT_EQ(req.header("Authorization"), "Bearer " + itau.lastToken().toLatin1());
    psp.SolicitarCertificado(u" temp-1 "_s);
    EXPECT_EQ(itau.requestsOf("cert").value(1).header("Authorization"), "Bearer temp-1");

    // Production: the request goes without a client certificate and without a token of ours.
    TPixCDPSPItau prod;
    prod.Hosts = psp.Hosts;
    pix.setPSP(&prod);
    pix.setAmbiente(TPixCDAmbienteLoc::ambProducao);
    prod.setClientID(itau.clientId);
    prod.setClientSecret(itau.clientSecret);
    prod.setCertificado(mine.certificatePem);
    prod.setChavePrivada(mine.keyPem);
    itau.peer.clearRequests();
    prod.SolicitarCertificado({});
    ASSERT_EQ(itau.requests().size(), 1);
    req = itau.requests().value(0);
    EXPECT_EQ(req.path, "/seguranca/v1/certificado/solicitacao");
    EXPECT_TRUE(req.header("Authorization").isEmpty());
    EXPECT_TRUE(req.clientCertificateName.isEmpty());

    // Renewal: authenticated, and in production with the current certificate.
    itau.peer.clearRequests();
    EXPECT_TRUE(prod.RenovarCertificado().contains(u"BEGIN CERTIFICATE"_s));
    const auto got = itau.requests();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].path, "/as/token.oauth2");
    EXPECT_EQ(got[1].path, "/seguranca/v1/certificado/renovacao");
    EXPECT_EQ(got[1].header("Authorization"), "Bearer " + itau.lastToken().toLatin1());
    EXPECT_EQ(got[1].clientCertificateName, u"Cliente Itau"_s);

    itau.replyNext("cert", Reply { 500, {}, "erro" });
    EXPECT_EQ(messageOf([&] { prod.RenovarCertificado(); }),
        u"Erro HTTP: 500, Metodo: POST, URL: "_s + base("/seguranca/v1/certificado/renovacao"));
}

} // namespace

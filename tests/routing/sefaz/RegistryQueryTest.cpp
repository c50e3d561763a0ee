// The state registry's NF-e web service reached directly: the consCad request in its SOAP 1.2
// envelope, mutual TLS with the company's certificate, the answer's retConsCad, and the
// failures that end as "not consulted".
#include "tests/routing/sefaz/SefazFixture.h"

#include "nfe/RegistryQuery.h"
#include "routing/lookups/U_SEFAZ.h"
#include "tests/support/English.h"

#include <QDir>

#include <QXmlStreamReader>

using namespace sefaz_test;

namespace {

// Wraps inner the way the state's service does, inside nfeResultMsg. inner is inserted as it
// stands, so its reserved characters must already be escaped.
QByteArray soap12(const QString &inner)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"_s
        + inner + u"</nfeResultMsg></soap:Body></soap:Envelope>"_s)
        .toUtf8();
}

fake::Reply soapReply(const QByteArray &body, int status = 200)
{
    return fake::Reply(status, { { "Content-Type", "application/soap+xml; charset=utf-8" } }, body);
}

// Every element of a document as "depth:namespace|name[=text]", attributes after "@".
QStringList elements(const QByteArray &xml)
{
    // Flattens the document so that two texts compare by meaning: prefixes vanish because the
    // namespace URI is written, and white space between elements is skipped. Text goes to the
    // element opened last, which is right as long as an element holds either text or children. An
    // a without namespace that holds a b with the text 1 gives "0:|a" and "1:|b=1".
    QStringList out;
    QXmlStreamReader r(xml);
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QString line = QString::number(depth) + u':' + r.namespaceUri().toString() + u'|'
                + r.name().toString();
            for (const auto &a : r.attributes())
                line += u'@' + a.name().toString() + u'=' + a.value().toString();
            ++depth;
            out << line;
        } else if (r.isEndElement()) {
            --depth;
        } else if (r.isCharacters() && !r.isWhitespace()) {
            out.last() += u'=' + r.text().toString();
        }
    }
    // A parse error also makes atEnd() true, so without this check broken XML would only give a
    // shorter list.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

class DirectRegistry : public SefazTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first: its seed empties velka_nfe.parametros, and a row written by
        // manager() before it would be lost.
        SefazTest::SetUp();
        writeFile(u"ca.pem"_s, fake::testAuthority().certificatePem);
        // File name and password must match the ones manager() stores in the company's parameters,
        // or the certificate is not found or does not open.
        writeFile(u"empresa.pfx"_s,
            fake::issueClientCertificate(u"FRIGORIFICO SAO JOAO:11222333000181"_s)
                .toPfx("pfx-senha"));
        config(peer.url(u"/ws/cadconsultacadastro4.asmx"_s).toString());
        // N sends the look-up to the state's own service. The manager's address is one that never
        // resolves, so nothing can be answered from there.
        manager(u"https://edoc.invalid:1"_s, u"N"_s);
    }
    // Replaces the whole nfeConfig.ini. The tests call it again between look-ups of the same form,
    // and a null sp leaves the state's key without an address.
    void config(const QString &sp, int timeoutMs = 3000)
    {
        writeFile(u"nfeConfig.ini"_s,
            (u"[ConsultaCadastro]\nSP="_s + sp + u"\nTimeout="_s + QString::number(timeoutMs)
                + u"\n[Certificados]\nAutoridades="_s + dir.filePath(u"ca.pem"_s) + u"\n"_s)
                .toUtf8());
    }
    void answer(const QByteArray &body, int status = 200)
    {
        peer.route("POST", "/ws/cadconsultacadastro4.asmx", soapReply(body, status));
    }

    // The last option makes the peer require a client certificate, which
    // PeerRefusesAClientWithoutCertificate relies on.
    fake::HttpPeer peer { { fake::HttpPeer::Tls::Trusted, false, true } };
    TF_SEFAZ form;
};

TEST(RegistryRequest, ConsCadInsideSoap12)
{
    // The state goes in as sp and the CNPJ with punctuation; the expected list has SP and 14 bare
    // digits.
    const QByteArray request = nfe::registryRequest(u"sp"_s, u"44.555.666/0001-77"_s);
    const QStringList expected = {
        u"0:http://www.w3.org/2003/05/soap-envelope|Envelope"_s,
        u"1:http://www.w3.org/2003/05/soap-envelope|Body"_s,
        u"2:http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4|nfeDadosMsg"_s,
        u"3:http://www.portalfiscal.inf.br/nfe|ConsCad@versao=2.00"_s,
        u"4:http://www.portalfiscal.inf.br/nfe|infCons"_s,
        u"5:http://www.portalfiscal.inf.br/nfe|xServ=CONS-CAD"_s,
        u"5:http://www.portalfiscal.inf.br/nfe|UF=SP"_s,
        u"5:http://www.portalfiscal.inf.br/nfe|CNPJ=44555666000177"_s,
    };
    EXPECT_EQ(elements(request), expected);
    EXPECT_TRUE(request.startsWith("<?xml version=\"1.0\""));
    for (const char *uf : { "SP", "sc", "DF" })
        expectValidRequest(nfe::registryRequest(QLatin1String(uf), u"11222333000181"_s));
}

TEST_F(DirectRegistry, MutualTls)
{
    answer(soap12(registryReply(u"111"_s, { Cadastro {} })));
    ASSERT_EQ(form.ConsultaCNPJ(1, u"44555666000177"_s, u"SP"_s), 0)
        << form.XMLCadastro.MotivoRetorno.toStdString();
    const fake::RecordedRequest r = peer.lastRequest();
    EXPECT_EQ(r.clientCertificateName, u"FRIGORIFICO SAO JOAO:11222333000181"_s);
    // SOAP 1.2 carries the action as a parameter of the Content-Type and has no SOAPAction header.
    EXPECT_EQ(r.header("Content-Type"),
        QByteArray("application/soap+xml; charset=utf-8; "
                   "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/"
                   "consultaCadastro\""));
    EXPECT_EQ(elements(r.body), elements(nfe::registryRequest(u"SP"_s, u"44555666000177"_s)));
    expectValidRequest(r.body);
    // The reply comes back as its retConsCad element, without prefixes; it is cached.
    EXPECT_TRUE(form.XMLCadastro.XML.startsWith(
        u"<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"_s))
        << form.XMLCadastro.XML.toStdString();
    EXPECT_EQ(form.XMLCadastro.Nome, u"A&B Carnes Ltda"_s);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka.cache_cadastro"_s), u"1"_s);
}

TEST_F(DirectRegistry, PrefixedAnswer)
{
    // Same structure as a normal answer with other prefixes at every level, so a search for the
    // literal start tag of retConsCad or cStat without a prefix would find nothing. cSit 0 makes
    // the result 1.
    answer(u"<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
           "<w:nfeResultMsg xmlns:w=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
           "CadConsultaCadastro4\"><n:retConsCad xmlns:n=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"2.00\"><n:infCons><n:cStat>111</n:cStat><n:xMotivo>ok</n:xMotivo><n:infCad>"
           "<n:cSit>0</n:cSit><n:xNome>D&amp;E</n:xNome></n:infCad></n:infCons></n:retConsCad>"
           "</w:nfeResultMsg></env:Body></env:Envelope>"_s.toUtf8());
    EXPECT_EQ(form.ConsultaCNPJ(1, u"44555666000177"_s, u"SP"_s), 1);
    EXPECT_EQ(form.XMLCadastro.Nome, u"D&E"_s);
}

TEST_F(DirectRegistry, FailuresAreNotConsulted)
{
    const quint16 closed = fake::HttpPeer::unusedPort();
    struct Case {
        const char *label;
        std::function<void()> arrange;
        QString motivo; // contained in MotivoRetorno
    };
    // The cases run in this order and start from what the earlier ones left: the time-out case
    // rewrites the file the case before it deleted, the refused case lets the peer answer again,
    // and the last one replaces the folder ca.pem with the real file. Moving a case means
    // arranging its state anew. The motivo texts are built here, before any arrange runs.
    const Case cases[] = {
        { "SOAP fault",
            [&] {
                // The fault takes the place of the x element, so it stands inside nfeResultMsg and
                // not directly under Body; the reason is still put together from Value and Text.
                answer(soap12(u"<x/>"_s).replace("<x/>",
                           "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value>"
                           "</soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">Erro interno"
                           "</soap:Text></soap:Reason></soap:Fault>"),
                    500);
            },
            u"soap:Receiver: Erro interno"_s },
        { "HTTP 503 without fault", [&] { answer("indisponível", 503); }, u"HTTP 503"_s },
        { "no retConsCad", [&] { answer(soap12(u"<outro/>"_s)); }, u"retConsCad"_s },
        { "no address for the state", [&] { config(QString()); }, u"UF SP"_s },
        { "no configuration file", [&] { QFile::remove(dir.filePath(u"nfeConfig.ini"_s)); },
            u"UF SP"_s },
        { "time-out",
            [&] {
                config(peer.url(u"/ws/cadconsultacadastro4.asmx"_s).toString(), 500);
                peer.setNeverAnswer(true);
            },
            u"não respondeu em 0.5 segundos"_s },
        { "refused",
            [&] {
                peer.setNeverAnswer(false);
                config(u"https://127.0.0.1:%1/ws"_s.arg(closed));
            },
            u"Falha na comunicação com o serviço https://127.0.0.1:%1/ws: o servidor recusou a conexão."_s
                .arg(closed) },
        { "answer with broken XML",
            [&] {
                config(peer.url(u"/ws/cadconsultacadastro4.asmx"_s).toString());
                answer(soap12(u"<retConsCad><infCons>"_s).replace("</nfeResultMsg>", ""));
            },
            u"não está no formato XML esperado: o texto recebido não está no formato XML esperado (linha 1, coluna"_s },
        { "authorities file missing",
            [&] {
                // A good answer is put back first, so that the missing file is all that can fail.
                answer(soap12(registryReply(u"111"_s, { Cadastro {} })));
                QFile::remove(dir.filePath(u"ca.pem"_s));
            },
            u"Não foi possível ler o arquivo de autoridades certificadoras %1: o arquivo não existe."_s
                .arg(dir.filePath(u"ca.pem"_s)) },
        { "authorities file is a folder", [&] { QDir(dir.path()).mkdir(u"ca.pem"_s); },
            u"Não foi possível ler o arquivo de autoridades certificadoras %1: %1 é uma pasta."_s
                .arg(dir.filePath(u"ca.pem"_s)) },
        { "no certificate",
            [&] {
                QDir(dir.filePath(u"ca.pem"_s)).removeRecursively();
                writeFile(u"ca.pem"_s, fake::testAuthority().certificatePem);
                QFile::remove(dir.filePath(u"empresa.pfx"_s));
            },
            u"Não foi possível ler o arquivo %1: o arquivo não existe."_s.arg(
                dir.filePath(u"empresa.pfx"_s)) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        EXPECT_EQ(form.ConsultaCNPJ(1, u"44555666000177"_s, u"SP"_s), 9);
        EXPECT_TRUE(form.XMLCadastro.MotivoRetorno.startsWith(u"Falha ao Consultar Cliente "_s));
        EXPECT_TRUE(form.XMLCadastro.MotivoRetorno.contains(c.motivo))
            << form.XMLCadastro.MotivoRetorno.toStdString();
        // Error texts from Qt or the TLS library may come in English; this makes sure that none
        // slips into the reason.
        EXPECT_FALSE(testsupport::hasEnglish(form.XMLCadastro.MotivoRetorno))
            << form.XMLCadastro.MotivoRetorno.toStdString();
        EXPECT_EQ(scalar(u"SELECT count(*) FROM velka.cache_cadastro"_s), u"0"_s);
    }
}

TEST_F(DirectRegistry, PeerRefusesAClientWithoutCertificate)
{
    answer(soap12(registryReply(u"111"_s, { Cadastro {} })));
    // Address and authorities are those of the working look-up; only the client certificate is
    // left out, so the refusal turns on it.
    nfe::Settings settings = nfe::Settings::fromFile(dir.filePath(u"nfeConfig.ini"_s));
    net::Request request;
    request.method = "POST";
    request.url = settings.registryAddresses.value(u"SP"_s);
    request.caCertificates = settings.authorities;
    request.body = nfe::registryRequest(u"SP"_s, u"1"_s);
    request.timeoutMs = 3000;
    EXPECT_FALSE(net::send(request).arrived());
    EXPECT_TRUE(peer.requests().isEmpty());
}

} // namespace

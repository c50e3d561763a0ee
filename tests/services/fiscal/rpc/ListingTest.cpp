// The NF-e listing service's binding against a strict peer: requests as the service reads them
// (checked with xmllint against the schema made from the registrations), its named text
// results, a fault, HTTP errors and a refused connection, and its password kept out of every
// error.

#include "services/fiscal/DizozuvUvivServices1.h"

#include "tests/services/fiscal/rpc/StrictPeer.h"
#include "tests/support/http/XmlLint.h"

#include "net/Redaction.h"
#include "soap/HTTPRIO.h"
#include "soap/Registry.h"
#include "soap/XmlSchema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DizozuvUvivServices1::DizozuvUvivServicesSoap;

namespace {

// Holds a new peer and a new rio for each test; service() gives the proxy and expectValid() checks
// a request that was sent.
class ListingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Done once for the suite, since proxies and schemas both depend on the registrations.
        DizozuvUvivServices1::initialization();
        DizozuvUvivServices1::initialization(); // a second run registers nothing
    }

    void SetUp() override { rio.URL = peer.url(); }

    std::shared_ptr<DizozuvUvivServicesSoap> service() { return rio.as<DizozuvUvivServicesSoap>(); }

    // Writes the schema from the registrations into a temporary directory and runs xmllint on the
    // request. The directory is deleted when dir goes out of scope, so the validation has to
    // finish within this method. On a failure both xmllint's output and the request are printed.
    void expectValid(const QByteArray &request)
    {
        QTemporaryDir dir;
        const QString schema
            = soap::writeSchemas(DizozuvUvivServicesSoap::soapInterface(), dir.path());
        const auto v = fake::validateWithXmllint(schema, request);
        EXPECT_TRUE(v.valid) << v.output.toStdString() << request.toStdString();
    }

    strict::SoapPeer peer;
    soap::THTTPRIO rio;
};

// The parts put around an operation element. A request is declaration, open, element and close; an
// answer uses only open and close. As that begins with "<SOAP-ENV:Envelope", expect() sends it as
// it stands and adds no envelope of its own.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const QByteArray kOpen = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/"
                         "envelope/\"><SOAP-ENV:Body>";
const QByteArray kClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

TEST_F(ListingTest, RegistersTheInterfaceAndItsTwoResultTypesOnce)
{
    // The record is found by GUID; ASSERT keeps the field checks from reading through a null
    // pointer.
    const soap::InterfaceRecord *r
        = soap::InvRegistry().find(DizozuvUvivServicesSoap::soapInterface().guid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ns, u"http://tempuri.org/"_s);
    EXPECT_EQ(r->encoding, u"utf-8"_s);
    EXPECT_TRUE(r->document());
    EXPECT_TRUE(r->methods.empty()); // no operation or parameter records
    // Both result types go through the same checks: each must be registered in the service's
    // namespace under its own C++ type name.
    for (const auto *type : { &soap::typeOf<DizozuvUvivServices1::ObterDadosNFeResult>(),
             &soap::typeOf<DizozuvUvivServices1::ObterListagemNFeResult>() }) {
        const auto name = soap::RemClassRegistry().xmlName(*type);
        ASSERT_TRUE(name.has_value()) << type->name;
        EXPECT_EQ(name->ns, u"http://tempuri.org/"_s);
        EXPECT_EQ(name->name, QString::fromLatin1(type->name));
    }
}

TEST_F(ListingTest, SendsEachOperationAsTheServiceReadsItAndReturnsItsText)
{
    // One row of the table. The two operations return different types, so call turns each result
    // into a QString, which lets one loop compare them all.
    struct Case {
        const char *label;
        QByteArray action;
        QString operation;
        std::function<QString(DizozuvUvivServicesSoap &)> call;
        QByteArray request; // the operation element as sent
        QByteArray answer;
        QString result;
    };
    // The first answer carries XML as escaped text: "&lt;nfe" inside the result element must reach
    // the caller as "<nfe". The result is one string, not an element to be parsed further.
    const Case cases[] = {
        { "ObterDadosNFe", "http://tempuri.org/ObterDadosNFe", u"ObterDadosNFe"_s,
            [](DizozuvUvivServicesSoap &s) {
                return QString(s.ObterDadosNFe(u"frigorifico"_s, u"s3nh@"_s,
                    u"35240112345678000190550010000012341000012345"_s));
            },
            "<ObterDadosNFe xmlns=\"http://tempuri.org/\"><userName>frigorifico</userName>"
            "<Password>s3nh@</Password><chaveNFe>35240112345678000190550010000012341000012345"
            "</chaveNFe></ObterDadosNFe>",
            "<ObterDadosNFeResponse xmlns=\"http://tempuri.org/\"><ObterDadosNFeResult>"
            "&lt;nfe numero=\"1234\"/&gt;</ObterDadosNFeResult></ObterDadosNFeResponse>",
            u"<nfe numero=\"1234\"/>"_s },
        // No interface name between the namespace and the operation; empty credentials travel
        // as empty elements.
        { "ObterListagemNFe, empty user and password", "http://tempuri.org/ObterListagemNFe",
            u"ObterListagemNFe"_s,
            [](DizozuvUvivServicesSoap &s) {
                return QString(s.ObterListagemNFe(u""_s, u""_s, 2, u"03/2024"_s));
            },
            "<ObterListagemNFe xmlns=\"http://tempuri.org/\"><userName/>"
            "<Password/><tipoNfe>2</tipoNfe><PeriodoMesAno>03/2024</PeriodoMesAno>"
            "</ObterListagemNFe>",
            "<ObterListagemNFeResponse xmlns=\"http://tempuri.org/\"><ObterListagemNFeResult>"
            "1234;5678</ObterListagemNFeResult></ObterListagemNFeResponse>",
            u"1234;5678"_s },
        { "an empty result", "http://tempuri.org/ObterListagemNFe", u"ObterListagemNFe"_s,
            [](DizozuvUvivServicesSoap &s) {
                // The zero is written as a number while the empty period becomes an empty element.
                // In the answer, an empty result element must give an empty string and not an
                // error.
                return QString(s.ObterListagemNFe(u"u"_s, u"p"_s, 0, u""_s));
            },
            "<ObterListagemNFe xmlns=\"http://tempuri.org/\"><userName>u</userName>"
            "<Password>p</Password><tipoNfe>0</tipoNfe><PeriodoMesAno/>"
            "</ObterListagemNFe>",
            "<ObterListagemNFeResponse xmlns=\"http://tempuri.org/\"><ObterListagemNFeResult/>"
            "</ObterListagemNFeResponse>",
            u""_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The route has to be in place before the call. A wrong action, content type or operation
        // gets HTTP 400, and the call then throws.
        peer.expect(c.action, c.operation, kOpen + c.answer + kClose);
        EXPECT_EQ(c.call(*service()), c.result);
        const QByteArray sent = peer.lastBody();
        // The exact text and the schema are separate checks: the first pins the bytes, the second
        // shows that the expected text itself agrees with the registrations.
        EXPECT_EQ(sent.toStdString(), (kDeclaration + kOpen + c.request + kClose).toStdString());
        expectValid(sent);
    }
}

TEST_F(ListingTest, ErrorsNameTheirKindAndNeverThePassword)
{
    // The test hands the password over only as an argument of the call and adds nothing to
    // rio.Secrets, so the masking must know it from the call itself.
    const QString password = u"Segredo#2024"_s;
    // The peer echoes the password as UTF-8 bytes, the form in which it would stand in a real
    // answer.
    const QByteArray echoed = password.toUtf8();

    // A fault that echoes the request.
    peer.expect("http://tempuri.org/ObterDadosNFe", u"ObterDadosNFe"_s,
        kOpen
            + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Senha "
              "inválida: "
            + echoed + "</faultstring><detail>usuario=u;senha=" + echoed
            + "</detail></SOAP-ENV:Fault>" + kClose,
        500);
    try {
        service()->ObterDadosNFe(u"u"_s, password, u"1"_s);
        ADD_FAILURE() << "no fault";
    } catch (const soap::Fault &f) {
        EXPECT_EQ(f.faultCode, u"SOAP-ENV:Client"_s);
        // The mask is six stars although the password has twelve characters, so its length does
        // not show either. The words around it stay readable.
        EXPECT_EQ(f.faultString, u"Senha inválida: ******"_s);
        EXPECT_EQ(f.detail, u"usuario=u;senha=******"_s);
        EXPECT_FALSE(f.message().contains(password));
    }

    // HTTP 500 without a fault, its body echoing the password.
    peer.expect("http://tempuri.org/ObterDadosNFe", u"ObterDadosNFe"_s,
        "<html>erro com a senha " + echoed + "</html>", 500);
    try {
        service()->ObterDadosNFe(u"u"_s, password, u"1"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_TRUE(e.message().contains(u"erro HTTP 500"_s)) << e.what();
        EXPECT_FALSE(e.technical.contains(password)) << e.technical.toStdString();
        // The stars show that the answer really was quoted and masked; a technical text that had
        // merely left it out would pass the check above.
        EXPECT_TRUE(e.technical.contains(u"***"_s)) << e.technical.toStdString();
    }

    // A password too short to mask: the service's texts are left out, the library's stay whole.
    const QString shortPassword = u"p4s"_s;
    // With three characters the password is not masked in place. Both texts of the fault are
    // replaced whole by the omitted notice, even the words that have nothing to do with the
    // password.
    peer.expect("http://tempuri.org/ObterDadosNFe", u"ObterDadosNFe"_s,
        kOpen
            + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Senha "
              "inválida: p4s</faultstring><detail>Internal p4s</detail></SOAP-ENV:Fault>"
            + kClose,
        500);
    try {
        service()->ObterDadosNFe(u"u"_s, shortPassword, u"1"_s);
        ADD_FAILURE() << "no fault";
    } catch (const soap::Fault &f) {
        EXPECT_EQ(f.faultString, net::Redaction::omittedNotice());
        EXPECT_EQ(f.detail, net::Redaction::omittedNotice());
    }
    // The same short password in an HTTP error: the library's own message stays as it is, and only
    // the quoted answer gives way to the notice.
    peer.expect("http://tempuri.org/ObterDadosNFe", u"ObterDadosNFe"_s,
        "<html>erro com a senha p4s</html>", 500);
    try {
        service()->ObterDadosNFe(u"u"_s, shortPassword, u"1"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_TRUE(e.message().contains(u"erro HTTP 500"_s)) << e.what();
        EXPECT_FALSE(e.message().contains(u"*"_s)) << e.what(); // no letter of it masked
        // The detail holds the status; the answer, which quotes the short password, is left out.
        EXPECT_TRUE(e.technical.startsWith(u"HTTP 500 "_s)) << e.technical.toStdString();
        EXPECT_TRUE(e.technical.endsWith(net::Redaction::omittedNotice()))
            << e.technical.toStdString();
        EXPECT_FALSE(e.technical.contains(u"p4s"_s)) << e.technical.toStdString();
    }

    // An answer that is not the operation's.
    peer.expect("http://tempuri.org/ObterDadosNFe", u"ObterDadosNFe"_s,
        kOpen + "<Outra xmlns=\"http://tempuri.org/\"/>" + kClose);
    EXPECT_THROW(service()->ObterDadosNFe(u"u"_s, password, u"1"_s), soap::ResponseError);

    // Nothing listens.
    rio.URL = u"http://127.0.0.1:%1/soap"_s.arg(fake::HttpPeer::unusedPort());
    try {
        service()->ObterListagemNFe(u"u"_s, password, 1, u"01/2024"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.message().startsWith(u"Falha na comunicação com o serviço"_s)) << e.what();
        EXPECT_FALSE(e.message().contains(password));
    }
}

} // namespace

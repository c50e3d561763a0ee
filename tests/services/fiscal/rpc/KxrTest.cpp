// The application server's IKXR (rpc/encoded) against a strict peer: the requests with their
// xsi:types and SOAP actions, answers with encoded arrays and href/id multi-references, in-out
// and out parameters, variants, and the error kinds.

#include "services/fiscal/WS_MDE.h"

#include "tests/services/fiscal/rpc/StrictPeer.h"

#include "soap/Envelope_p.h"
#include "soap/HTTPRIO.h"
#include "soap/Registry.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using WS_MDE::IKXR;
using WS_MDE::NFeStruct;
using WS_MDE::NFeStructArray;

// Lets GoogleTest print a QString in a failed comparison as quoted text. GoogleTest finds PrintTo
// by argument-dependent lookup, so it has to stay in the global namespace, where QString lives; in
// the unnamed namespace below it would not be picked up.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// GoogleTest builds a new fixture for each test, so no route or URL carries over from one test to
// the next. The usual course is peer.expect() with the request wanted and its answer, then the
// call through kxr(), then checks on the returned values and on sentOperation().
class KxrTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registrations outlive a single fixture, so they are made once for the whole suite,
        // before the first proxy is asked for.
        WS_MDE::initialization();
        WS_MDE::initialization(); // a second run registers nothing
    }

    // The peer's address is known only once the peer exists, so rio gets it here rather than in an
    // initializer.
    void SetUp() override { rio.URL = peer.url(); }

    // The proxy is asked of rio again for each call, so a test that changes rio.URL does so before
    // its next kxr().
    std::shared_ptr<IKXR> kxr() { return rio.as<IKXR>(); }

    // The operation element of the last request, as sent.
    QByteArray sentOperation() const
    {
        // Cuts from the first "<NS1:" up to the closing Body tag, so tests compare the operation
        // without the envelope around it. If either mark is missing the whole body is returned,
        // and the failed comparison then shows all that was sent.
        const QByteArray body = peer.lastBody();
        const auto from = body.indexOf("<NS1:");
        const auto to = body.lastIndexOf("</SOAP-ENV:Body>");
        return from < 0 || to < 0 ? body : body.mid(from, to - from);
    }

    strict::SoapPeer peer;
    soap::THTTPRIO rio;
};

// The exact start of an rpc/encoded request, compared byte by byte, so the order of the namespace
// declarations counts too. The encodingStyle attribute on Body is what declares the SOAP encoding.
const QByteArray kRpcOpen
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
      "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// One invoice as the server writes it, with an id for the array's href.
QByteArray invoice(int id, const QByteArray &chave, int nnf, const QByteArray &more = {})
{
    // The id is written bare, so invoice(2, ...) is the target of href="#2". The texts go in
    // without escaping and must already be valid XML; more is put after nnf, as further members of
    // the same record.
    return "<NS2:NFeStruct id=\"" + QByteArray::number(id)
        + "\" xsi:type=\"NS2:NFeStruct\" xmlns:NS2=\"urn:U_KXR\"><chave xsi:type=\"xsd:string\">"
        + chave + "</chave><situacao xsi:type=\"xsd:string\">Autorizada</situacao>"
        + "<nnf xsi:type=\"xsd:int\">" + QByteArray::number(nnf) + "</nnf>" + more
        + "</NS2:NFeStruct>";
}

TEST_F(KxrTest, RegistersTheInterfaceAndTheRecordOnce)
{
    // The lookup goes by the interface's GUID, and the pointer is null when nothing is registered
    // under it; hence ASSERT before the fields are read.
    const soap::InterfaceRecord *r = soap::InvRegistry().find(IKXR::soapInterface().guid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ns, u"urn:U_KXR-IKXR"_s);
    EXPECT_FALSE(r->document()); // no invocation option: rpc/encoded
    EXPECT_TRUE(r->methods.empty());
    // A number sign, not a slash, joins namespace and operation.
    EXPECT_EQ(r->soapAction(u"XmlArmazenado"_s), u"urn:U_KXR-IKXR#XmlArmazenado"_s);
    // The record and its array are registered under urn:U_KXR, while the interface's operations
    // live in urn:U_KXR-IKXR. A mix-up of the two would give elements or xsi:types in the wrong
    // namespace.
    const auto record = soap::RemClassRegistry().xmlName(NFeStruct::soapMeta());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->ns, u"urn:U_KXR"_s);
    EXPECT_EQ(record->name, u"NFeStruct"_s);
    const auto array = soap::RemClassRegistry().xmlName(soap::typeOf<NFeStructArray>());
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->ns, u"urn:U_KXR"_s);
    EXPECT_EQ(array->name, u"NFeStructArray"_s);
}

TEST_F(KxrTest, ListsTheInvoicesOfAnEncodedArrayOfMultiReferences)
{
    // The answer has to be followed through three levels of references: return points to the array
    // #1, its items point to the records #2 and #3, and the name in record 3 points to the plain
    // string #4. The targets stand beside the response element in the Body, not inside it.
    peer.expect("urn:U_KXR-IKXR#ConsultaNotasDestinadas", u"ConsultaNotasDestinadas"_s,
        "<NS1:ConsultaNotasDestinadasResponse xmlns:NS1=\"urn:U_KXR-IKXR\">"
        "<return href=\"#1\"/></NS1:ConsultaNotasDestinadasResponse>"
        "<SOAP-ENC:Array id=\"1\" SOAP-ENC:arrayType=\"NS2:NFeStruct[2]\" "
        "xmlns:NS2=\"urn:U_KXR\"><item href=\"#2\"/><item href=\"#3\"/></SOAP-ENC:Array>"
            + invoice(2, "35240112345678000190550010000012341000012345", 1234,
                "<email xsi:type=\"xsd:string\">fiscal@exemplo.com.br</email>"
                "<eventos xsi:type=\"xsd:int\">2</eventos>")
            + invoice(3, "35240112345678000190550010000012351000012346", 1235,
                "<nomedestinatario href=\"#4\"/>")
            + "<xsd:string id=\"4\" xsi:type=\"xsd:string\">Açougue São José</xsd:string>");
    const NFeStructArray notas = kxr()->ConsultaNotasDestinadas(
        u"NFE"_s, u"12345678000190"_s, u"2024-01-01"_s, u"2024-01-31"_s, 50, u"situacao = 'A'"_s);

    // The whole element is compared as text, which pins the order of the parameters, their names
    // and each xsi:type. The comparison uses std::string so that a failure prints readable text.
    EXPECT_EQ(sentOperation().toStdString(),
        "<NS1:ConsultaNotasDestinadas xmlns:NS1=\"urn:U_KXR-IKXR\">"
        "<grupo xsi:type=\"xsd:string\">NFE</grupo>"
        "<cnpj xsi:type=\"xsd:string\">12345678000190</cnpj>"
        "<datainicial xsi:type=\"xsd:string\">2024-01-01</datainicial>"
        "<datafinal xsi:type=\"xsd:string\">2024-01-31</datafinal>"
        "<limit xsi:type=\"xsd:int\">50</limit>"
        "<customwhere xsi:type=\"xsd:string\">situacao = 'A'</customwhere>"
        "</NS1:ConsultaNotasDestinadas>");
    // sentOperation() cuts off the head of the envelope, so that part is checked here on the full
    // body.
    EXPECT_TRUE(peer.lastBody().startsWith(kRpcOpen)) << peer.lastBody().toStdString();

    // Ends the test on a wrong count, because the lines below index the array.
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(notas[0]->chave.value(), u"35240112345678000190550010000012341000012345"_s);
    EXPECT_EQ(notas[0]->situacao.value(), u"Autorizada"_s);
    EXPECT_EQ(notas[0]->nnf.value(), 1234);
    EXPECT_EQ(notas[0]->eventos.value(), 2);
    EXPECT_EQ(notas[0]->email.value(), u"fiscal@exemplo.com.br"_s);
    EXPECT_EQ(notas[0]->serie.value(), QString()); // absent: initial
    // The second invoice has no members of its own beyond the common ones and the referenced name,
    // so 1235 and the name show that each href led to its own target.
    EXPECT_EQ(notas[1]->nnf.value(), 1235);
    EXPECT_EQ(notas[1]->nomedestinatario.value(), u"Açougue São José"_s);
}

TEST_F(KxrTest, AnAnswerWithoutInvoicesIsAnEmptyArray)
{
    // Each result is the inside of the response element; the loop adds the opening and closing
    // tags around it.
    const struct {
        const char *label;
        QByteArray result;
    } cases[] = {
        { "an empty encoded array",
            "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:NFeStruct[0]\" "
            "xmlns:NS2=\"urn:U_KXR\"/>" },
        { "an empty array by reference",
            "<return href=\"#1\"/></NS1:ConsultaNotasDestinadasResponse><SOAP-ENC:Array id=\"1\" "
            "SOAP-ENC:arrayType=\"NS2:NFeStruct[0]\" xmlns:NS2=\"urn:U_KXR\"></SOAP-ENC:Array>"
            "<ignored>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray answer = "<NS1:ConsultaNotasDestinadasResponse xmlns:NS1=\"urn:U_KXR-IKXR\">"
            + c.result + "</NS1:ConsultaNotasDestinadasResponse>";
        // The second case closes the response element itself so that its array can stand beside
        // it. The closing tag the loop adds is then one too many, and it is removed together with
        // the <ignored> mark. The first case has no mark, so its text stays as it is.
        answer.replace("<ignored></NS1:ConsultaNotasDestinadasResponse>", "");
        peer.expect("urn:U_KXR-IKXR#ConsultaNotasDestinadas", u"ConsultaNotasDestinadas"_s, answer);
        const NFeStructArray notas
            = kxr()->ConsultaNotasDestinadas(u"NFE"_s, u"1"_s, u""_s, u""_s, 0, QString());
        EXPECT_TRUE(notas.empty());
        // A null QString is sent as an empty xsd:string element; it is neither left out nor
        // written as nil.
        EXPECT_TRUE(sentOperation().contains("<customwhere xsi:type=\"xsd:string\"/>"));
    }
}

TEST_F(KxrTest, AnEmptyRecordWritesAllFourteenMembersInOrder)
{
    const NFeStruct empty;
    const QByteArray written = soap::envelope::writeValue(
        soap::typeOf<NFeStruct>(), &empty, QString(), u"NFeStruct"_s, true);
    // Read back by an independent reader: names, order, xsi:type and text of each member.
    QXmlStreamReader r(written);
    QStringList members;
    while (!r.atEnd()) {
        // Skips end tags, texts and the record's own element, leaving its members.
        // readElementText() below reads on to the member's end tag, so the next readNext() goes on
        // to the following member; a member with child elements would raise a reader error.
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() == u"NFeStruct") continue;
        const QString type = r.attributes()
                                 .value(u"http://www.w3.org/2001/XMLSchema-instance"_s, u"type"_s)
                                 .toString();
        const QString name = r.name().toString();
        // Builds one line per member from name, type and text. For "xsd:int" the colon is at 3, so
        // mid(4) gives "int", and nnf becomes "nnf int 0". An empty string leaves a space at the
        // end, as in "chave string ".
        members << name + u' ' + type.mid(type.indexOf(u':') + 1) + u' ' + r.readElementText();
    }
    // A reader error also ends the loop, so it is ruled out before the list is compared; otherwise
    // cut-off XML would show up only as missing members.
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(members,
        QStringList({ u"chave string "_s, u"situacao string "_s, u"serie string "_s,
            u"dtautorizacao string "_s, u"dtemissao string "_s, u"dtcancelamento string "_s,
            u"docdestinatario string "_s, u"nomedestinatario string "_s, u"cnpj string "_s,
            u"nnf int 0"_s, u"codnf int 0"_s, u"xmldestinatario string "_s, u"eventos int 0"_s,
            u"email string "_s }));
    // The loop passes over the record's own element, so its xsi:type is looked at here. The
    // namespace prefix is left open.
    EXPECT_TRUE(written.contains("type=\"b:NFeStruct\" ") || written.contains(":NFeStruct\""))
        << written.toStdString();
}

TEST_F(KxrTest, InOutAndOutParametersComeBackFromTheAnswer)
{
    // The answer names the out parameter before the result: the result is the first element
    // that is no returned parameter.
    peer.expect("urn:U_KXR-IKXR#AS_GetRecords", u"AS_GetRecords"_s,
        "<NS1:AS_GetRecordsResponse xmlns:NS1=\"urn:U_KXR-IKXR\">"
        "<RecsOut xsi:type=\"xsd:int\">25</RecsOut>"
        "<return xsi:type=\"xsd:base64Binary\">UEFDT1RF</return>"
        "<Params xsi:nil=\"true\"/>"
        "<OwnerData href=\"#9\"/></NS1:AS_GetRecordsResponse>"
        "<item id=\"9\" xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\">"
        "<item xsi:type=\"xsd:int\">7</item><item xsi:type=\"xsd:string\">fim</item></item>");
    // A variant list travels as an encoded array of anyType: the number and the text each carry
    // their own type, and the invalid QVariant becomes a nil item. The count in arrayType, 3,
    // includes the nil item.
    soap::Variant params = QVariantList { 1, u"x"_s, QVariant() };
    soap::Variant owner = u"o"_s;
    // Starts at a value the answer does not contain, so the 25 checked below can only have come
    // from RecsOut.
    int recsOut = -1;
    const soap::Variant packet
        = kxr()->AS_GetRecords(u"dspNotas"_s, -1, 0, u"select 1"_s, params, owner, recsOut);
    EXPECT_EQ(sentOperation().toStdString(),
        "<NS1:AS_GetRecords xmlns:NS1=\"urn:U_KXR-IKXR\">"
        "<ProviderName xsi:type=\"xsd:string\">dspNotas</ProviderName>"
        "<Count xsi:type=\"xsd:int\">-1</Count><Options xsi:type=\"xsd:int\">0</Options>"
        "<CommandText xsi:type=\"xsd:string\">select 1</CommandText>"
        "<Params xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[3]\">"
        "<item xsi:type=\"xsd:int\">1</item><item xsi:type=\"xsd:string\">x</item>"
        "<item xsi:nil=\"true\"/></Params>"
        "<OwnerData xsi:type=\"xsd:string\">o</OwnerData>" // RecsOut is not sent
        "</NS1:AS_GetRecords>");
    // UEFDT1RF is base64 for the six bytes of "PACOTE". The xsd:base64Binary type makes the
    // variant hold a QByteArray, not the text as it was sent.
    EXPECT_EQ(packet, QVariant(QByteArray("PACOTE")));
    EXPECT_FALSE(params.isValid()); // nil: no value
    // OwnerData went out as a string and comes back as a list through href="#9". The target is
    // found by its id; that its element is called item does not matter.
    EXPECT_EQ(owner, QVariant(QVariantList({ 7, u"fim"_s })));
    EXPECT_EQ(recsOut, 25);

    // A procedure: only its in-out parameters come back.
    peer.expect("urn:U_KXR-IKXR#AS_Execute", u"AS_Execute"_s,
        "<NS1:AS_ExecuteResponse xmlns:NS1=\"urn:U_KXR-IKXR\">"
        "<Params xsi:type=\"xsd:boolean\">true</Params>"
        "<OwnerData xsi:type=\"xsd:double\">2.5</OwnerData></NS1:AS_ExecuteResponse>");
    // The same variables are used again with other kinds of value: the nil variant becomes an int
    // and the list an invalid variant. The answer turns them into a boolean and a double, so the
    // type follows the reply's xsi:type and not what was sent.
    params = 3;
    owner = QVariant();
    kxr()->AS_Execute(u"dspNotas"_s, u"update"_s, params, owner);
    EXPECT_TRUE(sentOperation().contains("<Params xsi:type=\"xsd:int\">3</Params>"
                                         "<OwnerData xsi:nil=\"true\"/>"))
        << sentOperation().toStdString();
    EXPECT_EQ(params, QVariant(true));
    EXPECT_EQ(owner, QVariant(2.5));
}

// A reply that lacks an in-out or out parameter leaves the caller's value as it was; the rest of
// the reply is read.
TEST_F(KxrTest, AParameterMissingFromTheReplyKeepsTheCallersValue)
{
    // Owner and errorCount are what the caller should hold after the call. "antes" and -1 are the
    // values set before it, so they mark a parameter that was not touched.
    const struct {
        const char *label;
        QByteArray returned; // the reply's elements after the result
        QVariant owner;
        int errorCount;
    } cases[] = {
        { "both missing", "", QVariant(u"antes"_s), -1 },
        { "the out parameter missing", "<OwnerData xsi:type=\"xsd:int\">8</OwnerData>", QVariant(8),
            -1 },
        { "the in-out parameter missing", "<ErrorCount xsi:type=\"xsd:int\">3</ErrorCount>",
            QVariant(u"antes"_s), 3 },
        { "both present, one nil",
            "<OwnerData xsi:nil=\"true\"/><ErrorCount xsi:type=\"xsd:int\">0</ErrorCount>",
            QVariant(), 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        peer.expect("urn:U_KXR-IKXR#AS_ApplyUpdates", u"AS_ApplyUpdates"_s,
            "<NS1:AS_ApplyUpdatesResponse xmlns:NS1=\"urn:U_KXR-IKXR\">"
            "<return xsi:type=\"xsd:int\">5</return>"
                + c.returned + "</NS1:AS_ApplyUpdatesResponse>");
        // Set anew in each round, or the values of the case before would pass for the caller's
        // own.
        soap::Variant owner = u"antes"_s;
        int errorCount = -1;
        const soap::Variant result
            = kxr()->AS_ApplyUpdates(u"dspNotas"_s, QVariant(), 0, owner, errorCount);
        // The result is the same 5 in all cases, so a missing parameter after it must not disturb
        // its reading.
        EXPECT_EQ(result, QVariant(5));
        EXPECT_EQ(owner, c.owner);
        EXPECT_EQ(errorCount, c.errorCount);
    }
}

TEST_F(KxrTest, VariantsAndBytesAsTheServerSendsThem)
{
    peer.expect("urn:U_KXR-IKXR#AS_GetProviderNames", u"AS_GetProviderNames"_s,
        "<NS1:AS_GetProviderNamesResponse xmlns:NS1=\"urn:U_KXR-IKXR\"><return "
        "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\">"
        "<item xsi:type=\"xsd:string\">dspNotas</item><item xsi:type=\"xsd:string\">dspEventos"
        "</item></return></NS1:AS_GetProviderNamesResponse>");
    EXPECT_EQ(
        kxr()->AS_GetProviderNames(), QVariant(QVariantList({ u"dspNotas"_s, u"dspEventos"_s })));
    // An operation without parameters is still sent, as an empty element.
    EXPECT_EQ(
        sentOperation().toStdString(), "<NS1:AS_GetProviderNames xmlns:NS1=\"urn:U_KXR-IKXR\"/>");

    // 255 is the top of xsd:unsignedByte and must come through unchanged.
    peer.expect("urn:U_KXR-IKXR#XmlArmazenado", u"XmlArmazenado"_s,
        "<NS1:XmlArmazenadoResponse xmlns:NS1=\"urn:U_KXR-IKXR\"><return "
        "xsi:type=\"xsd:unsignedByte\">255</return></NS1:XmlArmazenadoResponse>");
    EXPECT_EQ(kxr()->XmlArmazenado(u"NFE"_s, u"3524"_s), 255);

    // 256 is one past the range. Cut to eight bits it would turn into 0, which looks like a proper
    // answer, so the call has to throw instead.
    peer.expect("urn:U_KXR-IKXR#XmlArmazenado", u"XmlArmazenado"_s,
        "<NS1:XmlArmazenadoResponse xmlns:NS1=\"urn:U_KXR-IKXR\"><return "
        "xsi:type=\"xsd:unsignedByte\">256</return></NS1:XmlArmazenadoResponse>");
    EXPECT_THROW(kxr()->XmlArmazenado(u"NFE"_s, u"3524"_s), soap::ConversionError);
}

TEST_F(KxrTest, ErrorsOfTheServerAndOfTheWayThere)
{
    // expect() puts the envelope around the fault, so only the Fault element is given here.
    peer.expect("urn:U_KXR-IKXR#XmlArmazenado", u"XmlArmazenado"_s,
        "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Grupo NFE "
        "desconhecido</faultstring></SOAP-ENV:Fault>",
        500);
    try {
        kxr()->XmlArmazenado(u"NFE"_s, u"1"_s);
        // ADD_FAILURE records the failure and goes on, so the later error kinds are still tried.
        ADD_FAILURE() << "no fault";
    } catch (const soap::Fault &f) {
        EXPECT_EQ(f.faultCode, u"SOAP-ENV:Server"_s);
        EXPECT_EQ(f.message(), u"Grupo NFE desconhecido"_s);
    }

    // expect() wraps this text in an envelope as well, so the client gets a well-formed Body
    // without a Fault and status 500. That has to become a transport error, not a fault with empty
    // texts.
    peer.expect("urn:U_KXR-IKXR#XmlArmazenado", u"XmlArmazenado"_s, "Internal error", 500);
    try {
        kxr()->XmlArmazenado(u"NFE"_s, u"1"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_TRUE(e.message().contains(u"erro HTTP 500"_s)) << e.what();
    }

    // No server listens on this port, so the connection fails before there is any HTTP answer, and
    // status stays 0.
    rio.URL = u"http://127.0.0.1:%1/soap"_s.arg(fake::HttpPeer::unusedPort());
    try {
        kxr()->XmlArmazenado(u"NFE"_s, u"1"_s);
        ADD_FAILURE() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.message().startsWith(u"Falha na comunicação com o serviço"_s)) << e.what();
    }
}

} // namespace

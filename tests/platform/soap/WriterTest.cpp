/*
 * Checks the requests exactly as they are written, mostly as whole elements or whole messages.
 * Calls made through the fixture's interfaces go to the fake peer, which needs its answer set
 * beforehand and records what arrived; the tests then compare the last request. ILoja sends
 * document messages in UTF-8, ILojaRpc encoded ones in Latin-1 with a type on each value. Single
 * values are checked without a peer, by calling the envelope writer directly.
 */
#include "tests/platform/soap/SoapFixture.h"

#include "soap/Envelope_p.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace Loja;

namespace {

TEST_F(SoapTest, DocumentRequestCarriesActionNamespacesOrderItemsAndNil)
{
    answerNil("Gravar");
    const auto order = sampleOrder();
    loja()->Gravar(order.get(), u"tök"_s);
    const auto got = peer.lastRequest();
    EXPECT_EQ(got.header("SOAPAction"), "\"http://tempuri.org/ILoja/Gravar\"");
    EXPECT_EQ(got.header("Content-Type"), "text/xml; charset=utf-8");
    // Members go out in alphabetical order, from Ativo to Valor. The prefixes i and a are declared
    // once on the parameter, while b is declared on the member that needs it and stands for a
    // different namespace in Endereco, Numeros and Valor. Quantidade keeps the last zero of 1.50,
    // the date its offset and milliseconds, and Valor names its type because the element alone
    // does not tell it.
    const QString expected
        = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
          "<SOAP-ENV:Body><Gravar xmlns=\"http://tempuri.org/\">"
          "<pedido xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xmlns:a=\"http://schemas.datacontract.org/2004/07/Loja.Modelo\">"
          "<a:Ativo>false</a:Ativo>"
          "<a:Cliente>José &amp; Filhos &lt;Ltda&gt;</a:Cliente>"
          "<a:Codigo>0</a:Codigo>"
          "<a:Data>2024-05-01T08:30:00.250-03:00</a:Data>"
          "<a:Endereco xmlns:b=\"http://schemas.datacontract.org/2004/07/Loja.Endereco\">"
          "<b:Rua>Rua São João</b:Rua></a:Endereco>"
          "<a:Id>7</a:Id>"
          "<a:Itens><a:Item><a:Codigo>A1</a:Codigo><a:Quantidade>1.50</a:Quantidade></a:Item>"
          "<a:Item/></a:Itens>"
          "<a:Numeros xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
          "<b:int>3</b:int><b:int>1</b:int></a:Numeros>"
          "<a:Situacao>Situação</a:Situacao>"
          "<a:Total i:nil=\"true\"/>"
          "<a:Valor xmlns:b=\"http://www.w3.org/2001/XMLSchema\" i:type=\"b:int\">42</a:Valor>"
          "</pedido><token>tök</token></Gravar></SOAP-ENV:Body></SOAP-ENV:Envelope>"_s;
    EXPECT_EQ(QString::fromUtf8(got.body), expected);
}

} // namespace

namespace {

// The content of the <pedido> parameter element as written.
QString pedidoElement(const fake::RecordedRequest &r)
{
    const QString body = QString::fromUtf8(r.body);
    const auto start = body.indexOf(u"<pedido");
    const auto close = body.indexOf(u"</pedido>");
    // Without a closing tag the parameter is a single self-closed element, so the first "/>" after
    // its start ends it; the 2 takes in those two characters.
    if (close < 0) return body.mid(start, body.indexOf(u"/>", start) + 2 - start);
    // The 9 is the length of "</pedido>", so the result includes the closing tag.
    return body.mid(start, close + 9 - start);
}

// Both prefixes are declared whenever an object is sent, even if no member is nil and i goes
// unused.
const QString kPedidoOpen = u"<pedido xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xmlns:a=\"http://schemas.datacontract.org/2004/07/Loja.Modelo\">"_s;

TEST_F(SoapTest, OptionalMembersTravelOnceAssignedEvenWhenEmpty)
{
    struct Case {
        const char *label;
        std::function<void(Pedido2 &)> fill;
        QString content;
    };
    // Id is written in each case because it is required. The other members appear once they have
    // been assigned, whatever the value, so the writer has to know about the assignment and cannot
    // judge by the value.
    const Case cases[] = {
        { "new object: only the required member", [](Pedido2 &) {}, u"<a:Id>0</a:Id>"_s },
        { "empty text, zero and false are written",
            [](Pedido2 &p) {
                p.Ativo = false;
                p.Cliente = u""_s;
                p.Codigo = 0;
            },
            u"<a:Ativo>false</a:Ativo><a:Cliente/><a:Codigo>0</a:Codigo><a:Id>0</a:Id>"_s },
        { "null text, a null array and Nullables without a value are nil",
            [](Pedido2 &p) {
                // A null QString is nil, while the empty text of the case before gives an element
                // without content. Code that mixes the two up changes what the service receives.
                p.Cliente = QString();
                p.Numeros = nullptr;
                p.Prioridade = std::nullopt;
                p.SituacaoAnterior = std::nullopt;
                p.Urgente = std::nullopt;
            },
            u"<a:Cliente i:nil=\"true\"/><a:Id>0</a:Id><a:Numeros i:nil=\"true\"/>"
            "<a:Prioridade i:nil=\"true\"/><a:SituacaoAnterior i:nil=\"true\"/>"
            "<a:Urgente i:nil=\"true\"/>"_s },
        { "Nullables with their zero values, and a null item of a text array",
            [](Pedido2 &p) {
                p.Prioridade = 0;
                p.SituacaoAnterior = Situacao::Aberto;
                // Three items, three forms: text, nil for the null string, and an empty element
                // for the empty one. The null item keeps its place in the array.
                p.Tags = ArrayOfstring { u"a"_s, QString(), u""_s };
                p.Urgente = false;
            },
            u"<a:Id>0</a:Id><a:Prioridade>0</a:Prioridade><a:SituacaoAnterior>Aberto"
            "</a:SituacaoAnterior><a:Tags xmlns:b=\"http://schemas.microsoft.com/2003/10/"
            "Serialization/Arrays\"><b:string>a</b:string><b:string i:nil=\"true\"/><b:string/>"
            "</a:Tags><a:Urgente>false</a:Urgente>"_s },
        { "an array made from nullptr holds a value again once it has items",
            [](Pedido2 &p) {
                // Assigning nullptr makes the array nil; editing it afterwards must clear that
                // state, or the 4 would be lost behind a nil element.
                p.Numeros = nullptr;
                p.Numeros.edit().push_back(4);
            },
            u"<a:Id>0</a:Id><a:Numeros xmlns:b=\"http://schemas.microsoft.com/2003/10/"
            "Serialization/Arrays\"><b:int>4</b:int></a:Numeros>"_s },
        { "no object is nil, an empty array an empty element",
            [](Pedido2 &p) {
                p.Endereco = nullptr;
                p.Itens = ArrayOfItem();
            },
            u"<a:Endereco i:nil=\"true\"/><a:Id>0</a:Id><a:Itens/>"_s },
        { "a member set back to its empty value stays written",
            [](Pedido2 &p) {
                // Going from 5 back to 0 does not undo the assignment, so Codigo is still sent.
                p.Codigo = 5;
                p.Codigo = 0;
            },
            u"<a:Codigo>0</a:Codigo><a:Id>0</a:Id>"_s },
        { "an empty nested object is an element without children",
            [](Pedido2 &p) { p.Endereco = std::make_unique<Endereco>(); },
            u"<a:Endereco/><a:Id>0</a:Id>"_s },
    };
    // The route stays in place after a call, so one answer set before the loop serves all the
    // cases.
    answerNil("Gravar");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh object for each case, since members once assigned stay marked and would show up
        // in the next case.
        Pedido2 p;
        c.fill(p);
        loja()->Gravar(&p, {});
        EXPECT_EQ(pedidoElement(peer.lastRequest()), kPedidoOpen + c.content + u"</pedido>"_s);
    }
}

TEST_F(SoapTest, ElementClassWritesAsItsTypeClass)
{
    answerNil("Gravar");
    // Takes the type class by reference, so the same code fills a Pedido too, and both objects
    // have the same members assigned.
    const auto fill = [](Pedido2 &p) {
        p.Cliente = u"C"_s;
        auto e = std::make_unique<Endereco>();
        e->Numero = 3;
        p.Endereco = std::move(e);
    };
    Pedido2 typeClass;
    Pedido elementClass;
    fill(typeClass);
    fill(elementClass);
    loja()->Gravar(&typeClass, {});
    // Copied before the second call, which replaces the peer's last request. Comparing whole
    // bodies also shows that nothing in the message tells which of the two classes was used.
    const QByteArray first = peer.lastRequest().body;
    loja()->Gravar(&elementClass, {});
    EXPECT_EQ(peer.lastRequest().body, first);
}

TEST_F(SoapTest, ConverterCanLeaveEmptyNodesOut)
{
    answerNil("Gravar");
    // The option leaves out the nil object and the empty array, which would otherwise travel as a
    // nil Endereco and an empty Itens. The fixture makes a new rio for each test, so the setting
    // does not reach the others.
    rio.Converter.Options = soap::soDontSendEmptyNodes;
    Pedido2 p;
    p.Endereco = nullptr;
    p.Itens = ArrayOfItem();
    p.Cliente = u""_s; // empty text is not an empty node: still written
    loja()->Gravar(&p, {});
    EXPECT_EQ(
        pedidoElement(peer.lastRequest()), kPedidoOpen + u"<a:Cliente/><a:Id>0</a:Id></pedido>"_s);
}

TEST_F(SoapTest, ParametersOfListsAndNulls)
{
    answerNil("Listar");
    loja()->Listar(5, ArrayOfint { 1, 2 });
    EXPECT_TRUE(peer.lastRequest().body.contains(
        "<Listar xmlns=\"http://tempuri.org/\"><inicio>5</inicio>"
        "<codigos xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><a:int>1</"
        "a:int><a:int>2</a:int>"
        "</codigos></Listar>"));

    answerNil("Gravar");
    loja()->Gravar(nullptr, {});
    // With no object to write, the parameter declares neither the model's namespace nor i. It
    // carries just the schema instance namespace, here under the prefix a.
    EXPECT_EQ(pedidoElement(peer.lastRequest()),
        u"<pedido xmlns:a=\"http://www.w3.org/2001/XMLSchema-instance\" a:nil=\"true\"/>"_s);

    answerNil("Listar");
    // An array built from nullptr is nil, unlike one that is merely empty.
    loja()->Listar(5, ArrayOfint(nullptr));
    EXPECT_TRUE(peer.lastRequest().body.contains(
        "<inicio>5</inicio><codigos xmlns:a=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "a:nil=\"true\"/></Listar>"));

    // Nillable simple parameters: "no value" is nil, "", 0 and a decimal are values.
    answer("<AnotarResponse xmlns=\"http://tempuri.org/\"/>");
    // Three ways to say "no value", one for each kind of parameter: a null string, an empty
    // optional and a null pointer.
    loja()->Anotar(QString(), std::nullopt, nullptr);
    // The tail shared by the three nil elements: each declares the prefix again, as none is inside
    // another.
    const QByteArray nil
        = " xmlns:a=\"http://www.w3.org/2001/XMLSchema-instance\" a:nil=\"true\"/>";
    EXPECT_TRUE(peer.lastRequest().body.contains("<Anotar xmlns=\"http://tempuri.org/\"><nota" + nil
        + "<prioridade" + nil + "<peso" + nil + "</Anotar>"))
        << peer.lastRequest().body.constData();
    const soap::TXSDecimal peso(u"1.50"_s);
    loja()->Anotar(u""_s, 0, &peso);
    EXPECT_TRUE(peer.lastRequest().body.contains(
        "<nota/><prioridade>0</prioridade><peso>1.50</peso></Anotar>"));

    answer("<PingResponse xmlns=\"http://tempuri.org/\"/>");
    loja()->Ping();
    EXPECT_TRUE(peer.lastRequest().body.endsWith(
        "<SOAP-ENV:Body><Ping "
        "xmlns=\"http://tempuri.org/\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
}

TEST_F(SoapTest, OnBeforeExecuteSeesAndMayChangeTheRequest)
{
    answer("<EcoResponse xmlns=\"http://tempuri.org/\"><EcoResult>ok</EcoResult></EcoResponse>");
    QString seenName;
    // The handler gets the request by reference before it is sent, so its change must reach the
    // peer. If the text to replace were missing, replace would do nothing and the check for b
    // below would fail.
    rio.OnBeforeExecute = [&](const QString &name, QByteArray &request) {
        seenName = name;
        request.replace("<texto>a</texto>", "<texto>b</texto>");
    };
    rio.HTTPWebNode.InvokeOptions = soap::wnoNoSOAPActionHeader;
    EXPECT_EQ(loja()->Eco(u"a"_s), u"ok"_s);
    EXPECT_EQ(seenName, u"Eco"_s);
    EXPECT_TRUE(peer.lastRequest().body.contains("<texto>b</texto>"));
    // isNull, not isEmpty: the header must be absent, and one sent with an empty value would not
    // do.
    EXPECT_TRUE(peer.lastRequest().header("SOAPAction").isNull());
}

TEST_F(SoapTest, RpcRequestIsEncodedInLatin1WithTypes)
{
    answer("<NS1:ConsultarResponse xmlns:NS1=\"urn:LojaRpc\"><return xmlns:xsi=\"http://www.w3.org/"
           "2001/XMLSchema-instance\" xsi:nil=\"true\"/></NS1:ConsultarResponse>");
    Endereco2 e;
    // Chosen for its two kinds of character: ç exists in Latin-1 and goes out as the byte E7,
    // while the euro sign, U+20AC, does not and becomes the reference 8364.
    e.Rua = u"Praça € 1"_s;
    e.Numero = 0;
    lojaRpc()->Consultar(u"Ação"_s, 12, &e, ArrayOfstring { u"x"_s, u"y"_s });
    const auto got = peer.lastRequest();
    EXPECT_EQ(got.header("SOAPAction"), "\"urn:LojaRpc#Consultar\"");
    EXPECT_EQ(got.header("Content-Type"), "text/xml; charset=ISO-8859-1");
    // Written as raw bytes, because the body is not UTF-8. The literal is split after "Pra\xe7"
    // since the following a is a hexadecimal digit and would be read as part of the escape. The
    // array's type gives its item count, so two tags make string[2].
    const QByteArray expected
        = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
          "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
          "<NS1:Consultar xmlns:NS1=\"urn:LojaRpc\">"
          "<nome xsi:type=\"xsd:string\">A\xe7\xe3o</nome>"
          "<codigo xsi:type=\"xsd:int\">12</codigo>"
          "<endereco xmlns:a=\"http://schemas.datacontract.org/2004/07/Loja.Endereco\" "
          "xsi:type=\"a:Endereco\"><Rua xsi:type=\"xsd:string\">Pra\xe7"
          "a &#8364; 1</Rua>"
          "<Numero xsi:type=\"xsd:int\">0</Numero></endereco>"
          "<tags xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\">"
          "<item xsi:type=\"xsd:string\">x</item><item xsi:type=\"xsd:string\">y</item></tags>"
          "</NS1:Consultar></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    EXPECT_EQ(got.body, expected);
}

} // namespace

namespace {

QByteArray writtenAlone(const QString &text, const QString &ns = {}, const QString &name = u"t"_s)
{
    // The value is passed as an untyped pointer next to its type description. The two must agree,
    // as the compiler cannot check it.
    return soap::envelope::writeValue(soap::typeOf<QString>(), &text, ns, name);
}

// Text goes out character by character: markup escaped, what XML 1.0 cannot carry dropped, in
// UTF-8 (a document message) or in Latin-1 with references for the rest (rpc/encoded).
TEST_F(SoapTest, TextIsEscapedAndEncodedAsTheMessageSays)
{
    struct Case {
        const char *label;
        QString text;
        QByteArray utf8, latin1;
    };
    const QString high(QChar(0xd83d)), low(QChar(0xde00));
    // 7 characters repeated 3000 times give 21000, with letters outside ASCII and markup spread
    // all through the text.
    const QString many = u"ação & "_s.repeated(3000);
    const Case cases[] = {
        { "ASCII as it is", u"Rua 7, sala 2/3 'B' ?"_s, "Rua 7, sala 2/3 'B' ?",
            "Rua 7, sala 2/3 'B' ?" },
        { "markup escaped, quotes kept", u"a & b < c > d \"e\""_s, "a &amp; b &lt; c &gt; d \"e\"",
            "a &amp; b &lt; c &gt; d \"e\"" },
        { "a carriage return referenced, line feed and tab kept, other control characters dropped",
            u"a\r\nb\tc\u0001d\u001f"_s, "a&#13;\nb\tcd", "a&#13;\nb\tcd" },
        { "Latin-1 letters", u"Ação ÿ"_s, "A\xc3\xa7\xc3\xa3o \xc3\xbf", "A\xe7\xe3o \xff" },
        { "the basic plane past Latin-1", u"Ā\u07ff\u0800€\uffff"_s,
            "\xc4\x80\xdf\xbf\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf",
            "&#256;&#2047;&#2048;&#8364;&#65535;" },
        { "a surrogate pair", high + low + u"!"_s, "\xf0\x9f\x98\x80!", "&#128512;!" },
        { "a high surrogate alone", high + u"x&"_s + high, "?x&amp;?", "&#55357;x&amp;&#55357;" },
        { "a low surrogate alone", u"é"_s + low + u"<"_s, "\xc3\xa9?&lt;", "\xe9&#56832;&lt;" },
        { "a long text", many, many.toUtf8().replace("&", "&amp;"),
            many.toLatin1().replace("&", "&amp;") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each text is written twice: alone, which gives UTF-8, and then as a parameter of an rpc
        // call, which gives Latin-1.
        EXPECT_EQ(writtenAlone(c.text), "<t>" + c.utf8 + "</t>");
        answer("<NS1:ConsultarResponse xmlns:NS1=\"urn:LojaRpc\"><return xmlns:xsi=\"http://"
               "www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/></NS1:ConsultarResponse>");
        Endereco2 e;
        lojaRpc()->Consultar(c.text, 1, &e, ArrayOfstring {});
        const QByteArray body = peer.lastRequest().body;
        const QByteArray open = "<nome xsi:type=\"xsd:string\">";
        // Cuts out what lies between the tags. The first closing tag found is the real one,
        // because any < in the text itself has been escaped.
        const auto from = body.indexOf(open) + open.size();
        EXPECT_EQ(body.mid(from, body.indexOf("</nome>") - from), c.latin1);
    }
    EXPECT_EQ(writtenAlone(u""_s), "<t/>");
}

// A namespace travels as an attribute value: quotes, line breaks and tabs referenced too.
// Names go out as they are given.
TEST(SoapWriter, NamespacesAreEscapedAsAttributeValuesAndNamesWrittenAsGiven)
{
    // A parser turns raw line breaks and tabs in an attribute into spaces, so without the
    // references the namespace would be read back as a different one. The control character
    // between f and g is dropped, as in text.
    EXPECT_EQ(writtenAlone(u"x"_s, u"urn:a&b\"c<d>e\r\n\tf\u0001g"_s),
        "<a:t xmlns:a=\"urn:a&amp;b&quot;c&lt;d&gt;e&#13;&#10;&#9;fg\">x</a:t>");
    EXPECT_EQ(writtenAlone(u"x"_s, u"urn:ação"_s, u"preço"_s),
        "<a:pre\xc3\xa7o xmlns:a=\"urn:a\xc3\xa7\xc3\xa3o\">x</a:pre\xc3\xa7o>");
}

// Numbers, booleans and dates as a member's value carries them.
TEST(SoapWriter, SimpleValuesAreWrittenInTheirSchemaForm)
{
    const auto written = [](const soap::TypeInfo &t, const void *v) {
        return soap::envelope::writeValue(t, v, {}, u"v"_s);
    };
    struct Case {
        const char *label;
        QByteArray got, want;
    };
    // Values sit in variables because the writer takes their address. The least ones of 32 and 64
    // bits come from numeric_limits, as a minus sign before a literal applies to a positive number
    // that is already too large for the type.
    const qint32 intMin = std::numeric_limits<qint32>::min(), intMax = 2147483647;
    const qint16 shortMin = -32768;
    const quint8 byteMax = 255;
    const qint64 longMin = std::numeric_limits<qint64>::min(), longMax = 9223372036854775807LL;
    const bool yes = true, no = false;
    // The cases below pick these by position, so a new value belongs at the end. The text is the
    // short form that reads back as the same number: 0.1 stays 0.1, and zero keeps its minus sign.
    const double doubles[] = { 12.5, 0.1, -0.0, 1e21, 5e-324, 1.7976931348623157e308, std::nan(""),
        HUGE_VAL, -HUGE_VAL, 3.0 };
    // The offset is in minutes: 330 is 5 * 60 + 30, written +05:30. The 7 milliseconds are padded
    // to .007.
    const soap::TXSDateTime date(
        QDate(2024, 3, 1), QTime(8, 15, 30, 7), soap::TXSDateTime::Zone::Offset, 330);
    const soap::TXSDecimal decimal(u"-1.50"_s);
    // The values are written while this table is built, so an exception from the writer would
    // appear without a case label.
    const Case cases[] = {
        { "int, least", written(soap::typeOf<qint32>(), &intMin), "<v>-2147483648</v>" },
        { "int, greatest", written(soap::typeOf<qint32>(), &intMax), "<v>2147483647</v>" },
        { "short", written(soap::typeOf<qint16>(), &shortMin), "<v>-32768</v>" },
        { "unsigned byte", written(soap::typeOf<quint8>(), &byteMax), "<v>255</v>" },
        { "long, least", written(soap::typeOf<qint64>(), &longMin), "<v>-9223372036854775808</v>" },
        { "long, greatest", written(soap::typeOf<qint64>(), &longMax),
            "<v>9223372036854775807</v>" },
        { "true", written(soap::typeOf<bool>(), &yes), "<v>true</v>" },
        { "false", written(soap::typeOf<bool>(), &no), "<v>false</v>" },
        { "double 12.5", written(soap::typeOf<double>(), &doubles[0]), "<v>12.5</v>" },
        { "double 0.1", written(soap::typeOf<double>(), &doubles[1]), "<v>0.1</v>" },
        { "double -0", written(soap::typeOf<double>(), &doubles[2]), "<v>-0</v>" },
        { "double 1e21", written(soap::typeOf<double>(), &doubles[3]), "<v>1e+21</v>" },
        { "double, least", written(soap::typeOf<double>(), &doubles[4]), "<v>5e-324</v>" },
        { "double, greatest", written(soap::typeOf<double>(), &doubles[5]),
            "<v>1.7976931348623157e+308</v>" },
        { "NaN", written(soap::typeOf<double>(), &doubles[6]), "<v>NaN</v>" },
        { "INF", written(soap::typeOf<double>(), &doubles[7]), "<v>INF</v>" },
        { "-INF", written(soap::typeOf<double>(), &doubles[8]), "<v>-INF</v>" },
        { "a whole double", written(soap::typeOf<double>(), &doubles[9]), "<v>3</v>" },
        { "date-time", written(soap::typeOf<soap::TXSDateTime>(), &date),
            "<v>2024-03-01T08:15:30.007+05:30</v>" },
        { "decimal", written(soap::typeOf<soap::TXSDecimal>(), &decimal), "<v>-1.50</v>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.got, c.want);
    }
}

} // namespace

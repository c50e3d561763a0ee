#include "tests/platform/soap/SoapFixture.h"

#include "soap/Envelope_p.h"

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
    if (close < 0) return body.mid(start, body.indexOf(u"/>", start) + 2 - start);
    return body.mid(start, close + 9 - start);
}

const QString kPedidoOpen = u"<pedido xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xmlns:a=\"http://schemas.datacontract.org/2004/07/Loja.Modelo\">"_s;

TEST_F(SoapTest, OptionalMembersTravelOnceAssignedEvenWhenEmpty)
{
    struct Case {
        const char *label;
        std::function<void(Pedido2 &)> fill;
        QString content;
    };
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
                p.Tags = ArrayOfstring { u"a"_s, QString(), u""_s };
                p.Urgente = false;
            },
            u"<a:Id>0</a:Id><a:Prioridade>0</a:Prioridade><a:SituacaoAnterior>Aberto"
            "</a:SituacaoAnterior><a:Tags xmlns:b=\"http://schemas.microsoft.com/2003/10/"
            "Serialization/Arrays\"><b:string>a</b:string><b:string i:nil=\"true\"/><b:string/>"
            "</a:Tags><a:Urgente>false</a:Urgente>"_s },
        { "an array made from nullptr holds a value again once it has items",
            [](Pedido2 &p) {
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
                p.Codigo = 5;
                p.Codigo = 0;
            },
            u"<a:Codigo>0</a:Codigo><a:Id>0</a:Id>"_s },
        { "an empty nested object is an element without children",
            [](Pedido2 &p) { p.Endereco = std::make_unique<Endereco>(); },
            u"<a:Endereco/><a:Id>0</a:Id>"_s },
    };
    answerNil("Gravar");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Pedido2 p;
        c.fill(p);
        loja()->Gravar(&p, {});
        EXPECT_EQ(pedidoElement(peer.lastRequest()), kPedidoOpen + c.content + u"</pedido>"_s);
    }
}

TEST_F(SoapTest, ElementClassWritesAsItsTypeClass)
{
    answerNil("Gravar");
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
    const QByteArray first = peer.lastRequest().body;
    loja()->Gravar(&elementClass, {});
    EXPECT_EQ(peer.lastRequest().body, first);
}

TEST_F(SoapTest, ConverterCanLeaveEmptyNodesOut)
{
    answerNil("Gravar");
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
    EXPECT_EQ(pedidoElement(peer.lastRequest()),
        u"<pedido xmlns:a=\"http://www.w3.org/2001/XMLSchema-instance\" a:nil=\"true\"/>"_s);

    answerNil("Listar");
    loja()->Listar(5, ArrayOfint(nullptr));
    EXPECT_TRUE(peer.lastRequest().body.contains(
        "<inicio>5</inicio><codigos xmlns:a=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "a:nil=\"true\"/></Listar>"));

    // Nillable simple parameters: "no value" is nil, "", 0 and a decimal are values.
    answer("<AnotarResponse xmlns=\"http://tempuri.org/\"/>");
    loja()->Anotar(QString(), std::nullopt, nullptr);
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
    rio.OnBeforeExecute = [&](const QString &name, QByteArray &request) {
        seenName = name;
        request.replace("<texto>a</texto>", "<texto>b</texto>");
    };
    rio.HTTPWebNode.InvokeOptions = soap::wnoNoSOAPActionHeader;
    EXPECT_EQ(loja()->Eco(u"a"_s), u"ok"_s);
    EXPECT_EQ(seenName, u"Eco"_s);
    EXPECT_TRUE(peer.lastRequest().body.contains("<texto>b</texto>"));
    EXPECT_TRUE(peer.lastRequest().header("SOAPAction").isNull());
}

TEST_F(SoapTest, RpcRequestIsEncodedInLatin1WithTypes)
{
    answer("<NS1:ConsultarResponse xmlns:NS1=\"urn:LojaRpc\"><return xmlns:xsi=\"http://www.w3.org/"
           "2001/XMLSchema-instance\" xsi:nil=\"true\"/></NS1:ConsultarResponse>");
    Endereco2 e;
    e.Rua = u"Praça € 1"_s;
    e.Numero = 0;
    lojaRpc()->Consultar(u"Ação"_s, 12, &e, ArrayOfstring { u"x"_s, u"y"_s });
    const auto got = peer.lastRequest();
    EXPECT_EQ(got.header("SOAPAction"), "\"urn:LojaRpc#Consultar\"");
    EXPECT_EQ(got.header("Content-Type"), "text/xml; charset=ISO-8859-1");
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

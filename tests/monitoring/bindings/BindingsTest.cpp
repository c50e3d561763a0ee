/*
 * Checks the SOAP requests that four service bindings write and the values they read back, using a
 * fake HTTP peer in place of the real services. A test that makes a call first gives the peer a
 * canned answer, then gets the service interface from the shared connection object, calls it and
 * inspects the request the peer captured. The peer hands back its last request, so assertions
 * about one call must come before the next call. Most expectations are exact text, so element
 * order, prefixes and number formatting all count. The final test instead validates captured
 * requests against schemas generated from the bindings.
 */
#include "monitoring/U_AverbacaoSeguroATM.h"
#include "monitoring/WSIntegracaoRavex.h"
#include "monitoring/WSIntegracaoSafeTrace.h"
#include "monitoring/WS_PamCard.h"

#include "tests/support/http/FakePeer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// GoogleTest builds a new fixture for each test, so routes and captured requests don't leak from
// one test to another.
class Bindings : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the registrations are shared by all of
    // them while the peer and connection are not.
    static void SetUpTestSuite()
    {
        WSIntegracaoRavex::initialization();
        WS_PamCard::initialization();
        WSIntegracaoSafeTrace::initialization();
        U_AverbacaoSeguroATM::initialization();
    }

    // Members are destroyed in reverse order, so declaring the peer before rio keeps it alive
    // until rio is gone.
    fake::HttpPeer peer;
    soap::THTTPRIO rio;

    // The path must match the one routed in answer(), or the call would not reach the canned
    // reply.
    void SetUp() override { rio.URL = peer.url(u"/ws"_s).toString(); }

    // Wraps the given bytes in a SOAP 1.1 envelope and makes them the reply to POST /ws. The bytes
    // go in unconverted, so a body with non-ASCII text must already be in the charset that
    // contentType names.
    void answer(const QByteArray &body, const QByteArray &contentType = "text/xml; charset=utf-8")
    {
        peer.route("POST", "/ws",
            fake::Reply { 200, { { "Content-Type", contentType } },
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                "envelope/\"><soap:Body>"
                    + body + "</soap:Body></soap:Envelope>" });
    }
    // Decodes as UTF-8, so it suits the bindings that send UTF-8; the Latin-1 test compares the
    // raw request bytes instead.
    QString body() const { return QString::fromUtf8(peer.lastRequest().body); }

    // The operation's wrapper with a nil result element (result: its name as the answer writes
    // it, prefix included).
    void answerNil(const QByteArray &op, const QString &ns, const QByteArray &result)
    {
        // The result text is placed right after the opening bracket of a self-closing element, so
        // it may carry attributes as well as a name. The wrapper's default namespace applies to
        // the result unless that text overrides it.
        answer("<" + op + "Response xmlns=\"" + ns.toUtf8() + "\"><" + result
            + " xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/></" + op
            + "Response>");
    }
};

TEST_F(Bindings, RavexTripWritesRequiredMembersAndLeavesUnassignedOnesOut)
{
    answer("<ImportarViagemResponse xmlns=\"" + WSIntegracaoRavex::kNamespace.toUtf8()
        + "\"><ImportarViagemResult><Id>0</Id></ImportarViagemResult></ImportarViagemResponse>");
    WSIntegracaoRavex::Viagem v;
    v.Placa = u"ABC1D23"_s;
    // Built from text so the scale survives: 1200.50 must be written with its trailing zero, not
    // as 1200.5.
    v.Peso = soap::decimal(u"1200.50"_s);
    auto intf = rio.as<WSIntegracaoRavex::SiviraFullWebServiceSoap>();
    intf->ImportarViagem(u"login"_s, u"senha"_s, &v);
    EXPECT_EQ(peer.lastRequest().header("SOAPAction"),
        '"' + WSIntegracaoRavex::kNamespace.toUtf8() + "/ImportarViagem\"");
    // Only Placa and Peso are assigned. The other required members still appear: the integers and
    // temperatures as 0, the boolean as false, and the unassigned decimals and dates as nil
    // elements. The i prefix those need is declared once, on Viagem.
    const QString expected = u"<ImportarViagem xmlns=\""_s + WSIntegracaoRavex::kNamespace
        + u"\">"
          "<Login>login</Login><Senha>senha</Senha>"
          "<Viagem xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
          "<IdCliente>0</IdCliente><IdEmbarcador>0</IdEmbarcador><IdUnidade>0</IdUnidade>"
          "<IdCooperativa>0</IdCooperativa><IdTransportadora>0</IdTransportadora>"
          "<TemperaturaMinima>0</TemperaturaMinima><TemperaturaMaxima>0</TemperaturaMaxima>"
          "<Placa>ABC1D23</Placa><Peso>1200.50</Peso><Valor i:nil=\"true\"/>"
          "<Cubagem i:nil=\"true\"/><ViagemPrioritaria>0</ViagemPrioritaria>"
          "<QtdCaixas>0</QtdCaixas><PossuiOrdemEspecial>false</PossuiOrdemEspecial>"
          "<InicioCarregamento i:nil=\"true\"/><FimCarregamento i:nil=\"true\"/>"
          "<InicioPreFrio i:nil=\"true\"/></Viagem></ImportarViagem>"_s;
    EXPECT_TRUE(body().contains(expected)) << body().toStdString();
    // An optional member that was never assigned must be missing altogether, not written empty or
    // nil.
    EXPECT_FALSE(body().contains(u"Identificador"_s));
}

TEST_F(Bindings, RavexAnswersReadIntoTheTypeClasses)
{
    const QByteArray ns = WSIntegracaoRavex::kNamespace.toUtf8();
    answer("<AutenticarResponse xmlns=\"" + ns
        + "\"><AutenticarResult "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"Retorno\">"
          "<Id>12</Id><Mensagem>Autenticado</Mensagem></AutenticarResult></AutenticarResponse>");
    auto intf = rio.as<WSIntegracaoRavex::SiviraFullWebServiceSoap>();
    const auto r = intf->Autenticar(u"l"_s, u"s"_s);
    ASSERT_NE(r, nullptr);
    // The wire type name Retorno differs from the C++ class name, so this shows that xsi:type is
    // resolved through the registered mapping to Retorno2.
    EXPECT_EQ(typeid(*r), typeid(WSIntegracaoRavex::Retorno2));
    EXPECT_EQ(r->Id.value(), 12);
    EXPECT_EQ(r->Mensagem.value(), u"Autenticado"_s);
    // The answer has no Identificador element, and the object must remember that rather than
    // report a default value as received.
    EXPECT_FALSE(r->Identificador.specified());

    answer("<RetornarAnomaliasResponse xmlns=\"" + ns
        + "\"><RetornarAnomaliasResult>"
          "<Anomalia><TipoRetorno>2</TipoRetorno><ItensDevolvidos><ItemAnomalia><Codigo>P1"
          "</Codigo><QtdeDevolvida>3.000</QtdeDevolvida></ItemAnomalia></ItensDevolvidos>"
          "</Anomalia><Anomalia><Placa>XYZ</Placa></Anomalia></RetornarAnomaliasResult>"
          "</RetornarAnomaliasResponse>");
    // One call covers both directions: two list entries with different members filled, one holding
    // a nested list, come back, while the two booleans and the integer go out as true, false and
    // 24.
    const auto anomalias = intf->RetornarAnomalias(u"l"_s, u"s"_s, u"1"_s, true, false, 24);
    // ASSERT stops the test here on a wrong count, so the indexing below can't run past the end.
    ASSERT_EQ(anomalias.size(), 2u);
    EXPECT_EQ(anomalias[0]->TipoRetorno.value(), 2);
    ASSERT_EQ(anomalias[0]->ItensDevolvidos->size(), 1u);
    // The decimal read from 3.000 must give back the same text, which a conversion through a
    // floating-point number would lose.
    EXPECT_EQ((*anomalias[0]->ItensDevolvidos)[0]->QtdeDevolvida->NativeToXS(), u"3.000"_s);
    EXPECT_EQ(anomalias[1]->Placa.value(), u"XYZ"_s);
    EXPECT_TRUE(body().contains(u"<viagemFechadas>true</viagemFechadas>"
                                "<viagensCanceladas>false</viagensCanceladas>"
                                "<periodoHoras>24</periodoHoras>"_s));
}

// The fields elements sit directly inside return or arg0, with no element around the list. The
// xmlns="" on arg0 takes it and its children out of the service namespace, while execute stays in
// it.
TEST_F(Bindings, PamCardFieldsTravelAsRepeatedUnqualifiedElements)
{
    const QByteArray ns = WS_PamCard::kNamespace.toUtf8();
    answer("<ns2:executeResponse xmlns:ns2=\"" + ns
        + "\"><return>"
          "<fields><key>viagem.id</key><value>1</value></fields>"
          "<fields><key>mensagem.codigo</key><value>0</value></fields>"
          "<fields><key>mensagem.descricao</key></fields></return></ns2:executeResponse>");
    auto intf = rio.as<WS_PamCard::WSTransacional>();
    // With fields unassigned, arg0 must contain context and nothing else.
    WS_PamCard::requestTO onlyContext;
    onlyContext.context = u"FindCard"_s;
    const auto fields = intf->execute(&onlyContext);
    EXPECT_TRUE(body().contains(u"<execute xmlns=\""_s + WS_PamCard::kNamespace
        + u"\"><arg0 xmlns=\"\" xmlns:i=\"http://www.w3.org/2001/"
          "XMLSchema-instance\"><context>FindCard</context></arg0>"
          "</execute>"_s))
        << body().toStdString();
    // The header value is two quote characters: an empty action, still quoted.
    EXPECT_EQ(peer.lastRequest().header("SOAPAction"), "\"\"");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->key.value(), u"viagem.id"_s);
    EXPECT_EQ(fields[1]->value.value(), u"0"_s);
    // The third entry has a key but no value element, which must read as not specified rather than
    // as an empty string.
    EXPECT_FALSE(fields[2]->value.specified());

    WS_PamCard::requestTO withFields;
    withFields.context = u"InsertFreightContract"_s;
    WS_PamCard::responseTO list;
    for (const auto &[k, v] : { std::pair { u"a"_s, u"1"_s }, { u"b"_s, u"2"_s } }) {
        auto f = std::make_unique<WS_PamCard::fieldTO>();
        f->key = k;
        f->value = v;
        list.push_back(std::move(f));
    }
    // The list owns its entries through unique_ptr, so it is moved into the request and must be
    // filled beforehand.
    withFields.fields = std::move(list);
    // No new answer is set, so this call relies on the earlier route still replying; its result is
    // ignored because only the request matters.
    intf->execute(&withFields);
    EXPECT_TRUE(body().contains(u"<context>InsertFreightContract</context>"
                                "<fields><key>a</key><value>1</value></fields>"
                                "<fields><key>b</key><value>2</value></fields></arg0>"_s))
        << body().toStdString();
}

TEST_F(Bindings, SafeTraceSendsItsDocumentLiteralStrings)
{
    answer("<ns:xmlResponse xmlns:ns=\"" + WSIntegracaoSafeTrace::kNamespace.toUtf8()
        + "\"><return>recebido</return></ns:xmlResponse>");
    auto intf = rio.as<WSIntegracaoSafeTrace::LeitorCarnesWS>();
    // The operation and its first parameter are both called xml, hence the nested xml elements in
    // the request. The markup passed in travels as text: its angle brackets are escaped, while the
    // quotes stay as they are.
    EXPECT_EQ(intf->xml(u"<carcaca id=\"1\"/>"_s, u"77"_s, u"s3nh@"_s), u"recebido"_s);
    EXPECT_TRUE(body().contains(u"<xml xmlns=\""_s + WSIntegracaoSafeTrace::kNamespace
        + u"\"><xml>&lt;carcaca id=\"1\"/&gt;</xml><codigoEmpresa>77"
          "</codigoEmpresa><senha>s3nh@</senha></xml>"_s))
        << body().toStdString();
    EXPECT_EQ(peer.lastRequest().header("Content-Type"), "text/xml; charset=UTF-8");
}

TEST_F(Bindings, AtmEndorsementIsRpcEncodedInLatin1)
{
    // The bytes e7 and e3 are ç and ã in Latin-1, one byte each. They are invalid as UTF-8 here,
    // so the text reads correctly only if the declared charset is honoured.
    answer("<ns1:averbaNFeResponse xmlns:ns1=\"urn:ATMWebSvr\"><return "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"xsd:string\">"
           "Averba\xe7\xe3o 123</return></ns1:averbaNFeResponse>",
        "text/xml; charset=ISO-8859-1");
    auto intf = rio.as<U_AverbacaoSeguroATM::ATMWebSvrPortType>();
    EXPECT_EQ(intf->averbaNFe(u"usu"_s, u"pw"_s, u"9"_s, u"<NFe>ç</NFe>"_s), u"Averbação 123"_s);
    const auto got = peer.lastRequest();
    EXPECT_EQ(got.header("SOAPAction"), "\"urn:ATMWebSvr#averbaNFe\"");
    EXPECT_EQ(got.header("Content-Type"), "text/xml; charset=ISO-8859-1");
    EXPECT_TRUE(got.body.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // The ç in the argument must leave as the single byte e7, matching the encoding named in both
    // the header and the XML declaration. Parameters are unqualified and each carries its
    // xsi:type, unlike in the document bindings.
    EXPECT_TRUE(got.body.contains("<NS1:averbaNFe xmlns:NS1=\"urn:ATMWebSvr\">"
                                  "<usuario xsi:type=\"xsd:string\">usu</usuario>"
                                  "<senha xsi:type=\"xsd:string\">pw</senha>"
                                  "<codatm xsi:type=\"xsd:string\">9</codatm>"
                                  "<xmlNFe xsi:type=\"xsd:string\">&lt;NFe&gt;\xe7&lt;/NFe&gt;"
                                  "</xmlNFe></NS1:averbaNFe>"))
        << got.body.constData();

    answer("<ns1:averbaATMResponse xmlns:ns1=\"urn:ATMWebSvr\"><return>ok</return>"
           "</ns1:averbaATMResponse>");
    // Passes the numbers 0 to 48 as text, so each argument's value is its position. Finding 47 and
    // 48 in the last two elements shows that the long argument list has not shifted by then.
    QStringList values;
    for (int i = 0; i < 49; ++i)
        values << QString::number(i);
    const auto &v = values;
    EXPECT_EQ(intf->averbaATM(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                  v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21],
                  v[22], v[23], v[24], v[25], v[26], v[27], v[28], v[29], v[30], v[31], v[32],
                  v[33], v[34], v[35], v[36], v[37], v[38], v[39], v[40], v[41], v[42], v[43],
                  v[44], v[45], v[46], v[47], v[48]),
        u"ok"_s);
    EXPECT_TRUE(peer.lastRequest().body.contains(
        "<MercadoriaNova xsi:type=\"xsd:string\">47</MercadoriaNova>"
        "<TipoDeViagem xsi:type=\"xsd:string\">48</TipoDeViagem>"));
}

// The first initialize reports true and the repeat false. Two finalize calls balance those two,
// after which initialize reports true again.
TEST_F(Bindings, ASecondInitializationRegistersNothing)
{
    soap::UnitCounter unit;
    EXPECT_TRUE(unit.initialize());
    EXPECT_FALSE(unit.initialize());
    unit.finalize();
    unit.finalize();
    EXPECT_TRUE(unit.initialize());
    // The bindings themselves: running them again changes nothing.
    WSIntegracaoRavex::initialization();
    WS_PamCard::initialization();
    // The item name for destinatarios must still be found after the units, already initialized for
    // the suite, are run again.
    EXPECT_EQ(soap::RemClassRegistry().itemName(
                  WSIntegracaoRavex::programacao::soapMeta(), "destinatarios"),
        u"DestinatarioProgramacao"_s);
}

} // namespace

#include "soap/XmlSchema.h"
#include "tests/support/http/XmlLint.h"

#include <QTemporaryDir>

namespace {

// Covers the three document-style bindings; the RPC-encoded one is not part of it. Each step sets
// an answer, makes the call and checks at once, because the check reads the latest request.
TEST_F(Bindings, SchemasOfTheDocumentBindingsValidateTheirRequests)
{
    using namespace WSIntegracaoRavex;
    // The directory is deleted when this object is destroyed, so it must outlive every validation
    // that reads the schema files.
    QTemporaryDir dir;
    const QString ravexSchema
        = soap::writeSchemas(SiviraFullWebServiceSoap::soapInterface(), dir.filePath(u"ravex"_s));
    const QString pamSchema
        = soap::writeSchemas(WS_PamCard::WSTransacional::soapInterface(), dir.filePath(u"pam"_s));
    const QString safeSchema = soap::writeSchemas(
        WSIntegracaoSafeTrace::LeitorCarnesWS::soapInterface(), dir.filePath(u"safe"_s));
    const QString &ns = WSIntegracaoRavex::kNamespace;

    auto ravex = rio.as<SiviraFullWebServiceSoap>();
    Viagem v;
    v.Identificador = u"V1"_s;
    v.EstimativaInicio = soap::dateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // The trip is built from the inside out: item into invoice, invoice into delivery, delivery
    // into trip. Each level is moved into its parent only once filled, since the local is left
    // empty or null afterwards.
    ArrayOfEntrega entregas;
    auto e = std::make_unique<Entrega>();
    e->Codigo = u"C1"_s;
    ArrayOfNotaFiscal notas;
    auto nf = std::make_unique<NotaFiscal>();
    nf->Numero = u"123"_s;
    ArrayOfItem itens;
    auto it = std::make_unique<Item>();
    it->Quantidade = soap::decimal(u"2.000"_s);
    itens.push_back(std::move(it));
    nf->Itens = std::move(itens);
    notas.push_back(std::move(nf));
    e->NotasFiscais = std::move(notas);
    entregas.push_back(std::move(e));
    v.Entregas = std::move(entregas);
    answerNil("ImportarViagem", ns, "ImportarViagemResult");
    ravex->ImportarViagem(u"l"_s, u"s"_s, &v);
    // Uses EXPECT, so one invalid request doesn't stop the later ones from being checked, and
    // prints the xmllint output to show which rule failed.
    auto check = [&](const QString &schema) {
        const fake::Validation r = fake::validateWithXmllint(schema, peer.lastRequest().body);
        EXPECT_TRUE(r.valid) << r.output.toStdString();
    };
    check(ravexSchema);

    programacao p;
    p.nrProgramacao = u"P"_s;
    ArrayOfDestinatarioProgramacao d;
    // The entry has nothing assigned, so this checks that what is written for untouched members
    // still satisfies the schema.
    d.push_back(std::make_unique<DestinatarioProgramacao>());
    p.destinatarios = std::move(d);
    answerNil("sgrImportarProgramacao", ns, "sgrImportarProgramacaoResult");
    ravex->sgrImportarProgramacao(u"l"_s, u"s"_s, u"1"_s, 3, &p);
    check(ravexSchema);
    const TXSDateTime from(QDate(2024, 1, 1), QTime(0, 0));
    answerNil("sgrRetornaReservasCliente", ns, "sgrRetornaReservasClienteResult");
    // Passing one date and one null pointer tests a present and an absent date in the same
    // request.
    ravex->sgrRetornaReservasCliente(u"l"_s, u"s"_s, u"1"_s, 3, &from, nullptr);
    check(ravexSchema);
    // This reply is the bare response wrapper, with no result element in it.
    answer("<GravarLogResponse xmlns=\"" + ns.toUtf8() + "\"/>");
    ravex->GravarLog(u"l"_s, u"s"_s, u"texto"_s, u"arquivo"_s);
    check(ravexSchema);

    WS_PamCard::requestTO req;
    req.context = u"c"_s;
    WS_PamCard::responseTO fields;
    fields.push_back(std::make_unique<WS_PamCard::fieldTO>());
    req.fields = std::move(fields);
    // The added xmlns="" takes return out of the wrapper's namespace, giving the unqualified
    // element that this service's answers use.
    answerNil("execute", WS_PamCard::kNamespace, "return xmlns=\"\"");
    rio.as<WS_PamCard::WSTransacional>()->execute(&req);
    check(pamSchema);

    answerNil("xml", WSIntegracaoSafeTrace::kNamespace, "return xmlns=\"\"");
    rio.as<WSIntegracaoSafeTrace::LeitorCarnesWS>()->xml(u"<a/>"_s, u"1"_s, u"s"_s);
    check(safeSchema);
}

} // namespace

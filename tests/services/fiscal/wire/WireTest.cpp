// One request and answer per interface of the NF-e, CT-e and MDF-e endpoints against a fake peer
// that reads like the service (tests/services/cargo/StrictPeer.h: a member out of order or in
// the wrong namespace would be lost there, so every request must be read back whole), every
// request checked with xmllint against the schema that the runtime writes from the
// registrations; then a fault, an HTTP error and a refused connection, each with its kind.

#include "services/fiscal/ICTe.h"
#include "services/fiscal/IMDFe.h"
#include "services/fiscal/INFe.h"
#include "services/fiscal/WSCTe.h"
#include "services/fiscal/WSMDFe.h"
#include "services/fiscal/WSNFe.h"
#include "tests/services/cargo/StrictPeer.h"

#include "soap/Errors.h"
#include "soap/HTTPRIO.h"
#include "soap/XmlSchema.h"
#include "tests/support/http/FakePeer.h"
#include "tests/support/http/XmlLint.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kSoapEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";

// Each test sets the reply with answer(), takes a proxy from port<I>(), makes the call and then
// checks the request with expectReadWhole() and kept(). port() also tells the route which
// interface to read the request by, so the calls have to go through it and not through rio
// directly.
class Wire : public ::testing::Test {
protected:
    // The schemas are written once per suite, one subdirectory for each interface, after the three
    // registrations they are made from. The map's key is the interface name that expectReadWhole()
    // is given.
    static void SetUpTestSuite()
    {
        WSNFe::initialization();
        WSCTe::initialization();
        WSMDFe::initialization();
        schemaDir = new QTemporaryDir;
        schemas = new std::map<QString, QString> {
            { u"INFe"_s,
                soap::writeSchemas(WSNFe::INFe::soapInterface(), schemaDir->path() + u"/nfe"_s) },
            { u"ICTe"_s,
                soap::writeSchemas(WSCTe::ICTe::soapInterface(), schemaDir->path() + u"/cte"_s) },
            { u"IMDFe"_s,
                soap::writeSchemas(
                    WSMDFe::IMDFe::soapInterface(), schemaDir->path() + u"/mdfe"_s) },
        };
    }
    static void TearDownTestSuite()
    {
        // The map holds only paths into the directory. Deleting the QTemporaryDir removes the
        // files, so it must live until the last test has validated its request.
        delete schemas;
        delete schemaDir;
    }
    static inline QTemporaryDir *schemaDir = nullptr;
    static inline std::map<QString, QString> *schemas = nullptr;

    fake::HttpPeer peer;
    soap::THTTPRIO rio;
    // The reply the route gives to whatever arrives. Both fields are read when a request comes in,
    // so they must be set before the call.
    QByteArray answerBody;
    int answerStatus = 200;
    // Null until port() has run; until then the route answers without reading the request.
    const soap::InterfaceMeta *meta = nullptr;
    // Guards reading, which the route writes while it serves a request and the test reads
    // afterwards.
    std::mutex mutex;
    strict::Reading reading;

    void SetUp() override
    {
        rio.URL = peer.url(u"/Servico.svc"_s).toString();
        // The route does not refuse a wrong request: it notes what the strict reader made of it
        // and still sends answerBody. An error in the request therefore shows only where a test
        // calls expectReadWhole() or kept().
        peer.route("POST", "/Servico.svc", [this](const fake::RecordedRequest &req) {
            std::lock_guard lock(mutex);
            if (meta) reading = strict::readRequest(req.body, *meta);
            return fake::Reply { answerStatus, { { "Content-Type", "text/xml; charset=utf-8" } },
                "<s:Envelope xmlns:s=\"" + kSoapEnvelope + "\"><s:Body>" + answerBody
                    + "</s:Body></s:Envelope>" };
        });
    }

    // Sets meta before the call, so the route reads the request against the same interface that
    // sends it. One test may use several interfaces in turn.
    template<class I> std::shared_ptr<I> port()
    {
        meta = &I::soapInterface();
        return rio.as<I>();
    }

    // The answer of operation op: its Result element in the service namespace, the members in
    // ZUD.WebService under the prefix a.
    void answer(const QString &op, const QString &members)
    {
        // For op "BuscarCTes" this gives BuscarCTesResponse with BuscarCTesResult inside it, and
        // the members within that. Prefix i is there for i:nil. The members are inserted as they
        // are, so they must be escaped XML, and any further prefix such as b has to be declared by
        // the caller.
        answerBody = (u"<"_s + op + u"Response xmlns=\""_s + WSTransporte::serviceNamespace()
            + u"\"><"_s + op + u"Result xmlns:a=\""_s + WSFiscal::fiscalNs().ZUD_WebService
            + u"\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"_s + members + u"</"_s
            + op + u"Result></"_s + op + u"Response>"_s)
                         .toUtf8();
    }

    QString sent() const { return QString::fromUtf8(peer.lastRequest().body); }

    // The request was read whole by the strict reader, is valid against the interface's schema
    // and went under the operation's SOAP action.
    void expectReadWhole(const QString &iface, const QString &op)
    {
        // std::mutex cannot be locked twice by one thread, so kept(), which takes the same lock,
        // must not be called in here.
        std::lock_guard lock(mutex);
        EXPECT_EQ(reading.operation, op);
        // A member out of order or in the wrong namespace ends up in dropped. The list is joined
        // into the message, so a failure names the members lost.
        EXPECT_TRUE(reading.dropped.isEmpty()) << reading.dropped.join(u'\n').toStdString();
        EXPECT_TRUE(reading.fault.isEmpty()) << reading.fault.toStdString();
        // at() throws for a name that is not in the map, so iface must be one of the three keys.
        // The same name is also part of the SOAP action below.
        const fake::Validation v
            = fake::validateWithXmllint(schemas->at(iface), peer.lastRequest().body);
        EXPECT_TRUE(v.valid) << v.output.toStdString() << sent().toStdString();
        // The action is sent in quotes and made of namespace, interface, a slash and operation.
        // Nothing is put between namespace and interface.
        EXPECT_EQ(peer.lastRequest().header("SOAPAction"),
            ('"' + WSTransporte::serviceNamespace() + iface + u'/' + op + u'"').toUtf8());
    }
    QStringList kept()
    {
        // Returns a copy made under the lock. Entries have the form path=value, with list
        // positions counted from 0, as in "listaLacres[1]=L2".
        std::lock_guard lock(mutex);
        return reading.kept;
    }
};

TEST_F(Wire, InvoiceOfAnOrderWithTheCompanyOfTheValueObjects)
{
    using namespace WSNFe;
    // Objeto is present but false, which the checks at the end tell apart from an Objeto that is
    // absent.
    answer(u"IntegrarNotaFiscalPorPedido"_s,
        u"<a:CodigoMensagem>200</a:CodigoMensagem><a:Mensagem i:nil=\"true\"/>"
        "<a:Objeto>false</a:Objeto><a:Status>true</a:Status>"_s);
    Pedido7 pedido;
    pedido.NumeroPedidoEmbarcador = u"P-7"_s;
    auto empresa = std::make_unique<Empresa4>(); // the Empresa of Dominio.ObjetosDeValor
    empresa->CNPJ = u"12345678000190"_s;
    empresa->RazaoSocial = u"Frigorífico São João"_s;
    // The order takes over the company; empresa is null after the move, so its members are filled
    // in before.
    pedido.EmpresaResponsavel = std::move(empresa);
    TokenNF2 token;
    token.Token = u"abc"_s;
    token.TipoNotaFiscalIntegrada = TipoNotaFiscalIntegrada::RemessaPallet;
    // Order and token are passed as plain pointers and stay owned by the test, so both must live
    // until the call returns.
    const auto r = port<INFe>()->IntegrarNotaFiscalPorPedido(&pedido, &token);
    expectReadWhole(u"INFe"_s, u"IntegrarNotaFiscalPorPedido"_s);
    EXPECT_TRUE(kept().contains(u"Pedido.EmpresaResponsavel.RazaoSocial=Frigorífico São João"_s))
        << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"TokenXMLNotaFiscal.TipoNotaFiscalIntegrada=RemessaPallet"_s));
    // The two parameters' contents in their own namespaces.
    EXPECT_TRUE(sent().contains(u"<Pedido xmlns:"_s)) << sent().toStdString();
    // The closing quote in the search text makes the namespace end there; a longer one that merely
    // begins the same way would not match.
    EXPECT_TRUE(sent().contains(WSFiscal::fiscalNs().Dominio_ObjetosDeValor_Embarcador_NFe + u'"'));
    ASSERT_NE(r, nullptr);
    // specified() says that the element was in the answer, value() what it held. Here the member
    // is present with the value false.
    EXPECT_TRUE(r->Objeto.specified());
    EXPECT_FALSE(r->Objeto.value());
    EXPECT_TRUE(r->Status.value());
    EXPECT_EQ(r->CodigoMensagem.value(), 200);
}

TEST_F(Wire, CollectionWithADecimalWithoutRecordAndListsOfTexts)
{
    using namespace WSNFe;
    answer(u"EnvioNFeColeta"_s, u"<a:Objeto>true</a:Objeto><a:Status>true</a:Status>"_s);
    // The decimal is made from text, and the zero at the end must survive: 2250.50 may not go out
    // as 2250.5.
    const auto tara = soap::decimal(u"2250.50"_s);
    port<INFe>()->EnvioNFeColeta(u"OS-1"_s, u"MSCU1234567"_s, tara.get(),
        ArrayOfstring { u"L1"_s, u"L2"_s }, ArrayOfstring { u"3524"_s });
    expectReadWhole(u"INFe"_s, u"EnvioNFeColeta"_s);
    // Searching for the neighbouring tags along with the number also proves the order: container
    // number, tare, then the list of seals.
    EXPECT_TRUE(sent().contains(u"</numeroContainer><taraContainer>2250.50</taraContainer>"
                                "<listaLacres"_s))
        << sent().toStdString();
    EXPECT_TRUE(kept().contains(u"listaLacres[1]=L2"_s)) << kept().join(u' ').toStdString();
}

TEST_F(Wire, FileUploadAsOneBase64Element)
{
    using namespace WSNFe;
    answer(u"EnviarArquivoXMLNFe"_s, u"<a:Objeto>token-9</a:Objeto><a:Status>true</a:Status>"_s);
    // The bytes end in 0x01, which XML 1.0 does not allow, and 0xFF, which never occurs in UTF-8.
    // They can only arrive intact as base64, never as text.
    const QByteArray bytes = "<nfeProc versao=\"4.00\"/>\n\x01\xff";
    const auto r = port<INFe>()->EnviarArquivoXMLNFe(StreamBody(bytes));
    expectReadWhole(u"INFe"_s, u"EnviarArquivoXMLNFe"_s);
    // The opening and closing tags are part of the search text, so the content must be one
    // unbroken base64 string without line breaks or child elements.
    EXPECT_TRUE(
        sent().contains(u"<arquivo>"_s + QString::fromLatin1(bytes.toBase64()) + u"</arquivo>"_s))
        << sent().toStdString();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Objeto.value(), u"token-9"_s);
}

TEST_F(Wire, PageOfWebServiceCTesWithTheReturnDocumentKind)
{
    using namespace WSCTe;
    const QString cteNs = WSFiscal::fiscalNs().Dominio_ObjetosDeValor_WebService_CTe;
    // The page's members are in the result's namespace a, while the CT-e entries inside have their
    // own namespace b. The second entry has only a number, to show what a missing member looks
    // like.
    answer(u"BuscarCTes"_s,
        u"<a:Objeto><a:Itens xmlns:b=\""_s + cteNs
            + u"\"><b:CTe><b:Chave>3524</b:Chave><b:Numero>10</b:Numero>"
              "<b:TipoCTE>Complemento</b:TipoCTE></b:CTe><b:CTe><b:Numero>11</b:Numero></b:CTe>"
              "</a:Itens><a:NumeroTotalDeRegistro>2</a:NumeroTotalDeRegistro></a:Objeto>"
              "<a:Status>true</a:Status>"_s);
    Protocolos4 protocolo;
    protocolo.protocoloIntegracaoCarga = 55;
    // The enumeration value goes out by its name, XML, as the kept entry below shows.
    const auto r = port<ICTe>()->BuscarCTes(&protocolo, TipoDocumentoRetorno::XML, 0, 50);
    expectReadWhole(u"ICTe"_s, u"BuscarCTes"_s);
    EXPECT_TRUE(kept().contains(u"tipoDocumentoRetorno=XML"_s)) << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"protocolo.protocoloIntegracaoCarga=55"_s));
    ASSERT_NE(r, nullptr);
    // Objeto must be present before its list is read through it, and the size must be right before
    // the list is indexed; hence ASSERT for both.
    ASSERT_TRUE(r->Objeto.specified());
    const ArrayOfCTe2 &itens = r->Objeto->Itens.value();
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]->Chave.value(), u"3524"_s);
    EXPECT_EQ(itens[0]->TipoCTE.value(), TipoCTE::Complemento);
    // A member missing from one entry stays unspecified and does not take over the value of the
    // entry before it.
    EXPECT_FALSE(itens[1]->Chave.specified());
    EXPECT_EQ(r->Objeto->NumeroTotalDeRegistro.value(), 2);
}

TEST_F(Wire, ShippersCTeWithBothUnidadeMedidaTypes)
{
    using namespace WSCTe;
    answer(u"EnviarCTe"_s, u"<a:Objeto>true</a:Objeto><a:Status>true</a:Status>"_s);
    CTe3 cte;
    cte.Chave = u"35241212345678000190570010000000011000000010"_s;
    ArrayOfQuantidadeCarga quantidades;
    auto q = std::make_unique<QuantidadeCarga2>();
    q->Quantidade = soap::decimal(u"1200.000"_s);
    // The field Unidade and the field UnidadeMedida have similarly named types but take different
    // forms on the wire: the first a plain value, the second a nested record. Both must arrive in
    // the same request.
    q->Unidade = UnidadeMedida2::KG;                   // the enumeration of Dominio.Enumeradores
    auto unidade = std::make_unique<UnidadeMedida3>(); // the record of the CT-e namespace
    unidade->Descricao = u"Quilograma"_s;
    q->UnidadeMedida = std::move(unidade);
    // Built from the inside out: each object is complete before it is moved into its owner, and
    // the variable it came from is not used again.
    quantidades.push_back(std::move(q));
    cte.QuantidadesCarga = std::move(quantidades);
    port<ICTe>()->EnviarCTe(&cte, 812);
    expectReadWhole(u"ICTe"_s, u"EnviarCTe"_s);
    // The two paths show the difference: Unidade=KG is a value, UnidadeMedida.Descricao=Quilograma
    // is a member one level deeper.
    EXPECT_TRUE(kept().contains(u"cte.QuantidadesCarga[0].Unidade=KG"_s))
        << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"cte.QuantidadesCarga[0].UnidadeMedida.Descricao=Quilograma"_s));
    EXPECT_TRUE(kept().contains(u"protocoloCarga=812"_s));
}

TEST_F(Wire, MdfeStatusUpdateWithAnEnumerationOfAnotherNamespaceAndADateTime)
{
    using namespace WSMDFe;
    answer(u"AtualizarSituacaoMDFeAquaviario"_s, u"<a:Objeto>true</a:Objeto>"_s);
    // Given without seconds or a time zone; the request must read 2026-12-15T09:30:00, with the
    // seconds filled in and no offset after them.
    const soap::TXSDateTime quando(QDate(2026, 12, 15), QTime(9, 30));
    port<IMDFe>()->AtualizarSituacaoMDFeAquaviario(
        u"4124"_s, StatusMDFe::Encerrado, u"1"_s, &quando, u"Encerramento homologado"_s, QString());
    expectReadWhole(u"IMDFe"_s, u"AtualizarSituacaoMDFeAquaviario"_s);
    EXPECT_TRUE(sent().contains(u"<statusMDFe>Encerrado</statusMDFe>"_s)) << sent().toStdString();
    EXPECT_TRUE(sent().contains(u"<dataEvento>2026-12-15T09:30:00</dataEvento>"_s));
    // The last argument is a null QString, and this interface sends it as nil.
    EXPECT_TRUE(kept().contains(u"motivo=nil"_s)) << kept().join(u' ').toStdString();
}

TEST_F(Wire, MdfeStatusResultIsAnEnumeration)
{
    using namespace WSMDFe;
    // The payload is the name of an enumeration value; it must be turned back into the value of
    // StatusMDFe.
    answer(u"ConsultaStatusMDFePorChaveCTe"_s,
        u"<a:Objeto>EventoInclusaoMotoristaEnviado</a:Objeto><a:Status>true</a:Status>"_s);
    const auto r = port<IMDFe>()->ConsultaStatusMDFePorChaveCTe(u"3524"_s);
    expectReadWhole(u"IMDFe"_s, u"ConsultaStatusMDFePorChaveCTe"_s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Objeto.value(), StatusMDFe::EventoInclusaoMotoristaEnviado);
}

TEST_F(Wire, TheTwoCTeResultsReadIntoTheirOwnTypes)
{
    using namespace WSCTe;
    const QString embarcador = WSFiscal::fiscalNs().Dominio_ObjetosDeValor_Embarcador_CTe;
    // The payload's namespace is the shipper's here and the web service's in the second answer,
    // although both documents have a CFOP. The two CFOP numbers differ, so one answer cannot be
    // mistaken for the other.
    answer(u"BuscarCTePorChave"_s,
        u"<a:Objeto xmlns:b=\""_s + embarcador
            + u"\"><b:CFOP>5353</b:CFOP><b:Chave>3524</b:Chave></a:Objeto>"_s);
    const auto porChave = port<ICTe>()->BuscarCTePorChave(u"3524"_s);
    expectReadWhole(u"ICTe"_s, u"BuscarCTePorChave"_s);
    ASSERT_NE(porChave, nullptr);
    // Binding the payload to CTe3 here and to CTe4 below also makes the compiler check that the
    // two operations return different types.
    const CTe3 &a = *porChave->Objeto; // the shipper's document
    EXPECT_EQ(a.CFOP.value(), 5353);
    EXPECT_FALSE(porChave->Status.specified()); // absent: false, and not assigned

    const QString web = WSFiscal::fiscalNs().Dominio_ObjetosDeValor_WebService_CTe;
    answer(u"BuscarCTePorProtocolo"_s,
        u"<a:Objeto xmlns:b=\""_s + web
            + u"\"><b:CFOP>6353</b:CFOP><b:Numero>9</b:Numero></a:Objeto>"_s);
    const auto porProtocolo = port<ICTe>()->BuscarCTePorProtocolo(9, TipoDocumentoRetorno::Nenhum);
    expectReadWhole(u"ICTe"_s, u"BuscarCTePorProtocolo"_s);
    ASSERT_NE(porProtocolo, nullptr);
    const CTe4 &b = *porProtocolo->Objeto; // the web service's record
    EXPECT_EQ(b.Numero.value(), 9);
    EXPECT_EQ(b.CFOP.value(), 6353);
}

TEST_F(Wire, PageOfIntegersAndANilPayload)
{
    using namespace WSCTe;
    // The numbers are in the namespace for serialized arrays, not in the service's, so prefix b is
    // declared on the list itself.
    answer(u"BuscarCTesFaturadosPendenteDeIntegracao"_s,
        u"<a:Objeto><a:Itens xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
        "<b:int>7</b:int><b:int>8</b:int></a:Itens><a:NumeroTotalDeRegistro>2"
        "</a:NumeroTotalDeRegistro></a:Objeto>"_s);
    const auto r = port<ICTe>()->BuscarCTesFaturadosPendenteDeIntegracao(0, 10);
    expectReadWhole(u"ICTe"_s, u"BuscarCTesFaturadosPendenteDeIntegracao"_s);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Objeto->Itens.value().size(), 2u);
    EXPECT_EQ(r->Objeto->Itens.value()[1], 8);

    // The counterpart to a filled page: status false, a message and a nil payload. The caller
    // still gets a result object and can read why there is nothing in it.
    answer(u"BuscarFaturasCTePorProtocolo"_s,
        u"<a:Mensagem>Sem faturas</a:Mensagem><a:Objeto i:nil=\"true\"/>"
        "<a:Status>false</a:Status>"_s);
    const auto vazio = port<ICTe>()->BuscarFaturasCTePorProtocolo(4);
    ASSERT_NE(vazio, nullptr);
    EXPECT_TRUE(vazio->Objeto.specified()); // nil: present, without an object
    EXPECT_EQ(vazio->Objeto.value(), nullptr);
    EXPECT_TRUE(vazio->Status.specified());
    EXPECT_FALSE(vazio->Status.value());
}

TEST_F(Wire, OperationsWhoseNamesDifferByOneLetterGoUnderTheirOwnActions)
{
    using namespace WSCTe;
    // The names differ only in the s of "CTes". As the route answers anything, it is
    // expectReadWhole() that proves each call went out under its own operation and action.
    answer(u"IntegrarDadosCTesAnteriores"_s, u"<a:Objeto>true</a:Objeto>"_s);
    ArrayOfCTe ctes;
    ctes.push_back(std::make_unique<CTe3>());
    ctes.back()->Chave = u"1"_s;
    // A null pointer for the first parameter is written as nil, and the list after it must still
    // be read in its place.
    port<ICTe>()->IntegrarDadosCTesAnteriores(nullptr, ctes);
    expectReadWhole(u"ICTe"_s, u"IntegrarDadosCTesAnteriores"_s);
    EXPECT_TRUE(kept().contains(u"protocolo=nil"_s)) << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"Ctes[0].Chave=1"_s));

    answer(u"IntegrarDadosCTeAnteriores"_s, u"<a:Objeto>true</a:Objeto>"_s);
    DadosCTes2 dados;
    ArrayOfCTe lista;
    // A document with no member assigned is still an entry of the list and has to pass the strict
    // reader and the schema.
    lista.push_back(std::make_unique<CTe3>());
    dados.ListaCte = std::move(lista);
    port<ICTe>()->IntegrarDadosCTeAnteriores(&dados);
    expectReadWhole(u"ICTe"_s, u"IntegrarDadosCTeAnteriores"_s);
}

TEST_F(Wire, ManualMdfeWithDriversAndCargoKeys)
{
    using namespace WSMDFe;
    answer(u"SolicitarEmissaoMDFe"_s,
        u"<a:Objeto xmlns:b=\""_s + WSFiscal::fiscalNs().Dominio_ObjetosDeValor_WebService_MDFe
            + u"\"><b:protocoloMDFeManual>31</b:protocoloMDFeManual></a:Objeto>"
              "<a:Status>true</a:Status>"_s);
    MDFeManual2 mdfe;
    // The cargo keys are a list of plain integers, the drivers and CIOT entries lists of records,
    // so one request covers both kinds of list.
    mdfe.ProtocolosDasCargas = ArrayOfint { 101, 102 };
    ArrayOfMotorista2 motoristas;
    motoristas.push_back(std::make_unique<Motorista6>());
    motoristas.back()->Nome = u"José"_s;
    motoristas.back()->tipoMotorista = TipoMotorista::Todos; // the first value, assigned: written
    mdfe.Motoristas = std::move(motoristas);
    ArrayOfCIOT ciots;
    ciots.push_back(std::make_unique<CIOT2>());
    ciots.back()->Numero = u"123"_s;
    mdfe.ListaCIOT = std::move(ciots);
    const auto r = port<IMDFe>()->SolicitarEmissaoMDFe(&mdfe);
    expectReadWhole(u"IMDFe"_s, u"SolicitarEmissaoMDFe"_s);
    // Position 1 is the second key, 102; finding it shows that the list was not cut after its
    // first entry.
    EXPECT_TRUE(kept().contains(u"mdfeManual.ProtocolosDasCargas[1]=102"_s))
        << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"mdfeManual.Motoristas[0].tipoMotorista=Todos"_s));
    EXPECT_TRUE(kept().contains(u"mdfeManual.ListaCIOT[0].Numero=123"_s));
    EXPECT_FALSE(sent().contains(u"EstadoCivil"_s)); // never assigned: not written
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Objeto->protocoloMDFeManual.value(), 31);
}

// The certificate password of a company goes out in the request (the service wants it) but
// never into the error of a failed call.
const QString kSenha = u"s3nh@-do-certificado"_s;

// Builds the smallest order that carries the password. The order owns the company, so the caller
// only has to keep the returned pointer alive during the call.
std::unique_ptr<WSFiscal::Pedido7> pedidoComSenha()
{
    auto pedido = std::make_unique<WSFiscal::Pedido7>();
    auto empresa = std::make_unique<WSFiscal::Empresa4>();
    empresa->SenhaCertificado = kSenha;
    pedido->EmpresaResponsavel = std::move(empresa);
    return pedido;
}

TEST_F(Wire, AFaultIsASoapFaultWithTheServicesText)
{
    // The body is set directly and not through answer(), as a fault stands in the Body without a
    // response element. Its prefix s is declared by the envelope that the route puts around it.
    answerStatus = 500;
    answerBody = "<s:Fault><faultcode>s:Client</faultcode><faultstring xml:lang=\"pt-BR\">"
                 "Protocolo inexistente</faultstring></s:Fault>";
    const auto pedido = pedidoComSenha();
    try {
        port<WSNFe::INFe>()->IntegrarNotaFiscalPorPedido(pedido.get(), nullptr);
        // FAIL leaves the test at once, so the checks after the try block run only when the
        // expected exception came.
        FAIL() << "no error";
    } catch (const soap::Fault &f) {
        EXPECT_EQ(f.faultString, u"Protocolo inexistente"_s);
        EXPECT_EQ(f.message(), u"Protocolo inexistente"_s);
        EXPECT_FALSE(f.message().contains(kSenha));
        EXPECT_FALSE(f.detail.contains(kSenha));
    }
    EXPECT_TRUE(sent().contains(kSenha)); // it did travel
}

TEST_F(Wire, AnHttpErrorWithoutFaultIsATransportErrorWithItsStatus)
{
    // Takes the place of the route made in SetUp(). This one does not read the request, so reading
    // stays empty and expectReadWhole() has no use here.
    peer.route("POST", "/Servico.svc",
        fake::Reply {
            500, { { "Content-Type", "text/html" } }, "<html><body>Erro interno</body></html>" });
    const auto pedido = pedidoComSenha();
    // The first call checks the status and the message, the second sends the password and checks
    // that neither text of the error quotes it.
    try {
        port<WSCTe::ICTe>()->ConfirmarIntegracaoCTeComplementar(3);
        FAIL() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_TRUE(e.message().contains(u"erro HTTP 500"_s)) << e.what();
    }
    try {
        port<WSNFe::INFe>()->IntegrarNotaFiscalPorPedido(pedido.get(), nullptr);
        FAIL() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_FALSE(e.message().contains(kSenha));
        EXPECT_FALSE(e.technical.contains(kSenha));
    }
}

TEST_F(Wire, ARefusedConnectionIsATransportErrorWithoutStatus)
{
    // Must be set before port(), which takes the proxy from rio.
    rio.URL = u"http://127.0.0.1:%1/MDFe.svc"_s.arg(fake::HttpPeer::unusedPort());
    const auto pedido = pedidoComSenha();
    try {
        port<WSMDFe::IMDFe>()->SolicitarEncerramentoMDFePorChaveCTe(u"3524"_s);
        FAIL() << "no error";
    } catch (const soap::TransportError &e) {
        // There was no HTTP answer, so there is no status; 0 tells this apart from an error the
        // server reported.
        EXPECT_EQ(e.status, 0);
    }
    try {
        port<WSNFe::INFe>()->IntegrarNotaFiscalPorPedido(pedido.get(), nullptr);
        FAIL() << "no error";
    } catch (const soap::TransportError &e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_FALSE(e.message().contains(kSenha));
        EXPECT_FALSE(e.technical.contains(kSenha));
    }
}

} // namespace

// A peer that echoes the request back, in each of the forms a service's stack may use, inside a
// fault or an HTTP error: the certificate password (a member of an object) shows in no text of
// the error, also where the echo straddles the 2,000 characters kept of an HTTP error's body.
TEST(WireEcho, TheCertificatePasswordShowsInNoErrorText)
{
    // This test has no fixture and may be run alone, so it makes the registration itself.
    WSNFe::initialization();
    // The password contains characters that XML, HTML and URLs each write differently, so the echo
    // forms below do not simply repeat its plain text.
    const QString senha = u"S3nh@<Cert>&\"1"_s;
    const QString usuario = u"usuario"_s;
    // body builds the answer from the request just received, so the echo holds what the client
    // really sent. Rows that give no contentType use the default.
    struct Case {
        const char *name;
        int status;
        std::function<QByteArray(const QByteArray &request)> body;
        const char *contentType = "text/xml; charset=utf-8";
    };
    // "Internal " opens every fault text and is not secret; the check in the catch block needs it
    // to survive. The arguments are inserted as they are, so each echo must already be in a form
    // XML accepts.
    const auto fault = [](const QByteArray &text, const QByteArray &detail) {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
               "<s:Fault><faultcode>s:Client</faultcode><faultstring>Internal "
            + text + "</faultstring><detail>" + detail
            + "</detail></s:Fault></s:Body></s:Envelope>";
    };
    // The request already has the password in escaped form, and this escapes it once more. Reading
    // the fault undoes one level, so the client still sees "&lt;" where the password has "<".
    const auto escaped
        = [](const QByteArray &r) { return QString::fromUtf8(r).toHtmlEscaped().toUtf8(); };
    // Writes every character that is neither letter nor digit as a decimal reference: "<" becomes
    // "&#60;" and "@" becomes "&#64;". Letters and digits stay, so parts of the password remain in
    // plain sight between the references.
    const auto references = [](const QByteArray &r) {
        QByteArray out;
        for (QChar c : QString::fromUtf8(r))
            out += (c.isLetterOrNumber() ? QString(c) : u"&#%1;"_s.arg(c.unicode())).toUtf8();
        return out;
    };
    const std::vector<Case> cases {
        { "detail XML-escaped", 500,
            [&](const QByteArray &r) { return fault("eco", escaped(r)); } },
        { "detail with character references", 500,
            [&](const QByteArray &r) { return fault("eco", references(r)); } },
        { "text URL-encoded", 500,
            [&](const QByteArray &r) {
                return fault(QUrl::toPercentEncoding(QString::fromUtf8(r)), "");
            } },
        { "text base64", 500, [&](const QByteArray &r) { return fault(r.toBase64(), ""); } },
        { "Basic header echoed", 500,
            [&](const QByteArray &) {
                // The base64 of user and password together does not contain that of the password
                // alone: "usuario:" has 8 bytes, not a multiple of three, so the password's bytes
                // fall into other groups of characters.
                return fault(
                    "Authorization: Basic " + (usuario + u':' + senha).toUtf8().toBase64(), "");
            } },
        { "HTTP error body across the cut", 500,
            [&](const QByteArray &r) {
                const QByteArray e = escaped(r);
                const qsizetype at = e.indexOf(escaped(senha.toUtf8()));
                return QByteArray(std::max<qsizetype>(0, 1995 - at), 'x') + e;
            },
            "text/html" },
    };
    fake::HttpPeer peer;
    const Case *current = nullptr;
    // One route serves all rows. It captures by reference and follows current, which the loop must
    // set before each call.
    peer.route("POST", "/Servico.svc", [&](const fake::RecordedRequest &req) {
        return fake::Reply { current->status, { { "Content-Type", current->contentType } },
            current->body(req.body) };
    });
    for (const Case &c : cases) {
        current = &c;
        // New in each round, so that no secret or URL registered for one row helps the next.
        soap::THTTPRIO rio;
        rio.URL = peer.url(u"/Servico.svc"_s).toString();
        // Registers the user and password pair, which the Basic row needs; the same password also
        // travels as a member of the request.
        rio.Secrets.addCredentials(usuario, senha);
        WSFiscal::Pedido7 pedido;
        auto empresa = std::make_unique<WSFiscal::Empresa4>();
        empresa->SenhaCertificado = senha;
        pedido.EmpresaResponsavel = std::move(empresa);
        QStringList texts;
        try {
            rio.as<WSNFe::INFe>()->IntegrarNotaFiscalPorPedido(&pedido, nullptr);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const soap::Fault &f) {
            // Collects every text the error offers, so the search below covers them all, whichever
            // kind of error the row leads to.
            texts << f.message() << f.faultCode << f.faultString << f.faultActor << f.detail;
            // The harmless beginning of the text must remain: only the secret is to disappear, not
            // the whole message.
            EXPECT_TRUE(f.faultString.startsWith(u"Internal "_s)) << c.name;
        } catch (const soap::TransportError &e) {
            texts << e.message() << e.technical;
        }
        // Makes sure the password really was in the request, in its escaped form. Without that the
        // echo would hold no secret and the search below would prove nothing.
        ASSERT_TRUE(QString::fromUtf8(peer.lastRequest().body).contains(u"S3nh@&lt;Cert"_s));
        const QString joined = texts.join(u'\n');
        // Searches for fragments too, as a password masked only in part would still give itself
        // away. The first 8 base64 characters stand for the first six bytes, "S3nh@<".
        for (const QString &piece : { senha, u"S3nh"_s, senha.toHtmlEscaped(),
                 QString::fromLatin1(senha.toUtf8().toBase64()).left(8) })
            EXPECT_FALSE(joined.contains(piece)) << c.name << ": " << joined.toStdString();
    }
}

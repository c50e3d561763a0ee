// Requests and answers of each family of ICargas's operations against a fake peer that reads
// like the service: members out of order or in the wrong namespace would be lost there, so
// every request must be read back whole; every request is also checked against the XML Schema
// that the runtime writes from the registrations (xmllint).

#include "services/cargo/ICargas.h"
#include "services/cargo/WSCargas.h"
#include "services/cargo/WSTransporteNamespaces.h"
#include "tests/services/cargo/StrictPeer.h"

#include "soap/Errors.h"
#include "soap/HTTPRIO.h"
#include "soap/XmlSchema.h"
#include "tests/support/http/FakePeer.h"
#include "tests/support/http/XmlLint.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <mutex>

using namespace Qt::StringLiterals;
using namespace WSCargas;

namespace {

// Each test sets the answer first, then calls the operation through cargas, which posts to the
// fake peer; the peer's handler reads the request strictly, keeps the Reading and sends the
// prepared answer. expectReadWhole() and kept() then look at what was kept from that request,
// while the returned object shows how the answer was read.
class Wire : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Registration comes first because writeSchemas() works from the registrations. The
        // schemas are written once for the suite, and the directory has to live until the last
        // test, as each validation reads from it.
        WSCargas::initialization();
        schemaDir = new QTemporaryDir;
        schema = new QString(soap::writeSchemas(ICargas::soapInterface(), schemaDir->path()));
    }
    static void TearDownTestSuite()
    {
        delete schema;
        delete schemaDir;
    }
    static inline QTemporaryDir *schemaDir = nullptr;
    static inline QString *schema = nullptr;

    fake::HttpPeer peer;
    soap::THTTPRIO rio;
    std::shared_ptr<ICargas> cargas;
    QByteArray answerBody;
    // Guards reading, which the handler writes and the test looks at afterwards.
    std::mutex mutex;
    strict::Reading reading;

    void SetUp() override
    {
        rio.URL = peer.url(u"/Cargas.svc"_s).toString();
        peer.route("POST", "/Cargas.svc", [this](const fake::RecordedRequest &req) {
            std::lock_guard lock(mutex);
            // The reading is stored before the reply goes out, so once a call has returned,
            // reading belongs to that call. The next call overwrites it.
            reading = strict::readRequest(req.body, ICargas::soapInterface());
            return fake::Reply { 200, { { "Content-Type", "text/xml; charset=utf-8" } },
                "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                    + answerBody + "</s:Body></s:Envelope>" };
        });
        cargas = rio.as<ICargas>();
    }

    // The answer of operation op: its Result element in the service namespace, the members in
    // the result's namespace under the prefix a.
    void answer(const QString &op, const QString &members)
    {
        // For FecharCarga this gives FecharCargaResponse with FecharCargaResult inside, both in
        // the service namespace by the default xmlns. The prefixes a and i are declared on the
        // Result, so the members passed in can use them without declaring them; any other prefix
        // must be declared in members.
        answerBody = (u"<"_s + op + u"Response xmlns=\""_s + WSTransporte::serviceNamespace()
            + u"\"><"_s + op + u"Result xmlns:a=\""_s + WSTransporte::ns().ZUD_WebService
            + u"\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"_s + members + u"</"_s
            + op + u"Result></"_s + op + u"Response>"_s)
                         .toUtf8();
    }

    QString sent() const { return QString::fromUtf8(peer.lastRequest().body); }

    // The request was read whole by the strict reader and is valid against the schema.
    void expectReadWhole()
    {
        // The lock is held to the end of the method, and kept() takes the same mutex, which is not
        // recursive, so kept() must not be called from in here.
        std::lock_guard lock(mutex);
        EXPECT_TRUE(reading.dropped.isEmpty()) << reading.dropped.join(u'\n').toStdString();
        EXPECT_TRUE(reading.fault.isEmpty()) << reading.fault.toStdString();
        // The schema check covers the last request only. A test that makes two calls has to call
        // expectReadWhole() after each of them to have both examined.
        const fake::Validation v = fake::validateWithXmllint(*schema, peer.lastRequest().body);
        EXPECT_TRUE(v.valid) << v.output.toStdString() << sent().toStdString();
    }
    QStringList kept()
    {
        std::lock_guard lock(mutex);
        return reading.kept;
    }
};

// The parameter is matched together with its wrapper as one run of text, which also fixes that it
// has no prefix, attribute or white space around it. A nil Mensagem comes back as a null QString,
// not merely an empty one.
TEST_F(Wire, BooleanResultOfAnOperationWithAnIntegerParameter)
{
    answer(u"FecharCarga"_s,
        u"<a:CodigoMensagem>200</a:CodigoMensagem><a:DataRetorno>15/12/2026 10:00:00"
        "</a:DataRetorno><a:Mensagem i:nil=\"true\"/><a:Objeto>true</a:Objeto>"
        "<a:Status>true</a:Status>"_s);
    const auto r = cargas->FecharCarga(77);
    expectReadWhole();
    EXPECT_TRUE(sent().contains(u"<FecharCarga xmlns=\"http://tempuri.org/\">"
                                "<protocoloIntegracaoCarga>77</protocoloIntegracaoCarga>"
                                "</FecharCarga>"_s))
        << sent().toStdString();
    EXPECT_EQ(
        peer.lastRequest().header("SOAPAction"), "\"http://tempuri.org/ICargas/FecharCarga\"");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Status.specified() && r->Status.value());
    EXPECT_TRUE(r->Objeto.specified() && r->Objeto.value());
    EXPECT_EQ(r->CodigoMensagem.value(), 200);
    EXPECT_EQ(r->DataRetorno.value(), u"15/12/2026 10:00:00"_s);
    EXPECT_TRUE(r->Mensagem.value().isNull());
}

TEST_F(Wire, IntegerResultOfALoadOfTheShipper)
{
    answer(u"GerarCarregamento"_s, u"<a:Objeto>42</a:Objeto><a:Status>true</a:Status>"_s);
    Carregamento3 c;
    c.NumeroCarregamento = u"C-1"_s;
    c.ProtocoloCarregamento = 5;
    // The paths in kept start with the parameter's element name and count items from 0, so the
    // second number, 20, is expected at carregamento.ProtocolosPedidos[1].
    ArrayOfint pedidos { 10, 20 };
    c.ProtocolosPedidos = pedidos;
    const auto r = cargas->GerarCarregamento(&c);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Objeto.value(), 42);
    const QString arrays = WSTransporte::ns().SerializationArrays;
    EXPECT_TRUE(sent().contains(u"<ProtocolosPedidos xmlns:d4p1=\""_s) || sent().contains(arrays))
        << sent().toStdString();
    EXPECT_TRUE(kept().contains(u"carregamento.ProtocolosPedidos[1]=20"_s))
        << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"carregamento.ProtocoloCarregamento=5"_s));
}

// The answer's text EmCancelamento has to come back as the enumerator of that name. Accents are
// tested both ways, with "Em análise" in the answer and "joão" in the request.
TEST_F(Wire, EnumerationResultOfACancellationRequest)
{
    answer(u"SolicitarCancelamentoDaCarga"_s,
        u"<a:Mensagem>Em análise</a:Mensagem><a:Objeto>EmCancelamento</a:Objeto>"
        "<a:Status>true</a:Status>"_s);
    const auto r = cargas->SolicitarCancelamentoDaCarga(5, u"Pedido em duplicidade"_s, u"joão"_s);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Objeto.value(), RetornoSolicitacaoCancelamento::EmCancelamento);
    EXPECT_EQ(r->Mensagem.value(), u"Em análise"_s);
    EXPECT_TRUE(sent().contains(
        u"<usuarioERPSolicitouCancelamento>joão</usuarioERPSolicitouCancelamento>"_s));
}

TEST_F(Wire, LoadIntegrationWithNestedRecordsListsAccentsAndAVariant)
{
    answer(u"AdicionarCarga"_s,
        u"<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/"
        "Dominio.ObjetosDeValor.WebService.Carga\"><b:protocoloIntegracaoCarga>9001"
        "</b:protocoloIntegracaoCarga><b:protocoloIntegracaoPedido>9002"
        "</b:protocoloIntegracaoPedido></a:Objeto><a:Status>true</a:Status>"_s);
    CargaIntegracao2 carga;
    carga.NumeroCarga = u"CG-10"_s;
    // The trailing zeros matter: the request must carry 12.500 as it was given, and a decimal that
    // passed through a binary number would lose them.
    carga.CubagemTotal = soap::decimal(u"12.500"_s);
    carga.Lacres = ArrayOfstring { u"L1"_s, u"L2"_s };
    carga.DiasRestricaoEntrega = ArrayOfDiaSemana { DiaSemana::Sabado, DiaSemana::Domingo };
    auto remetente = std::make_unique<Pessoa2>();
    remetente->RazaoSocial = u"Frigorífico São João"_s;
    remetente->CPFCNPJ = u"12345678000199"_s;
    carga.Remetente = std::move(remetente);
    auto motorista = std::make_unique<Motorista6>();
    motorista->Nome = u"José"_s;
    auto conta = std::make_unique<DadosBancarios2>();
    conta->Agencia = u"0001"_s;
    conta->TipoContaBanco = TipoContaBanco::Poupanca;
    // Nested records are owned through unique_ptr and handed over by move, so each is filled in
    // completely before it goes into its parent; conta and motorista hold nothing afterwards.
    motorista->DadosBancarios = std::move(conta);
    ArrayOfMotorista2 motoristas;
    motoristas.push_back(std::move(motorista));
    carga.Motoristas = std::move(motoristas);
    auto rota = std::make_unique<FreteRota2>();
    // tabelas is a Variant, so its schema type does not say what it holds. The 3 has to travel
    // with a type attribute, which is looked for below.
    rota->tabelas = soap::Variant(3);
    carga.FreteRota = std::move(rota);
    carga.Destinatario = std::unique_ptr<Pessoa2>(); // assigned no object: nil

    const auto r = cargas->AdicionarCarga(&carga);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->Objeto.value(), nullptr);
    EXPECT_EQ(r->Objeto->protocoloIntegracaoCarga.value(), 9001);
    EXPECT_EQ(r->Objeto->protocoloIntegracaoPedido.value(), 9002);
    // Remetente is not in the answer, so it is unspecified, unlike a member that arrives as nil.
    EXPECT_FALSE(r->Objeto->Remetente.specified());

    const QStringList k = kept();
    // Between them the paths cover a text, a decimal, a list of texts, a list of enumerations, a
    // nested record, a record inside a list item, a Variant and a nil record. Poupanca must appear
    // as "Poupança", since the wire carries the enumeration's text and not its C++ name.
    for (const QString &line :
        { u"cargaIntegracao.NumeroCarga=CG-10"_s, u"cargaIntegracao.CubagemTotal=12.500"_s,
            u"cargaIntegracao.Lacres[1]=L2"_s, u"cargaIntegracao.DiasRestricaoEntrega[0]=Sabado"_s,
            u"cargaIntegracao.Remetente.RazaoSocial=Frigorífico São João"_s,
            u"cargaIntegracao.Motoristas[0].DadosBancarios.TipoContaBanco=Poupança"_s,
            u"cargaIntegracao.FreteRota.tabelas=3"_s, u"cargaIntegracao.Destinatario=nil"_s })
        EXPECT_TRUE(k.contains(line)) << line.toStdString() << "\n" << k.join(u'\n').toStdString();
    EXPECT_TRUE(sent().contains(u":type=\""_s)) << "a Variant carries its type";
    EXPECT_FALSE(sent().contains(u"Expedidor"_s)) << "unassigned members stay out";
}

// The second load in the answer has only nil members, and both must survive as present. For the
// record ValorFrete that means specified() is true while value() is a null pointer.
TEST_F(Wire, ListOfRecordsResultFromAKey)
{
    answer(u"BuscarCarga"_s,
        u"<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/"
        "Dominio.ObjetosDeValor.WebService.Carga\"><b:CargaIntegracao><b:NumeroCarga>A"
        "</b:NumeroCarga></b:CargaIntegracao><b:CargaIntegracao><b:NumeroCarga i:nil=\"true\"/>"
        "<b:ValorFrete i:nil=\"true\"/></b:CargaIntegracao></a:Objeto><a:Status>true</a:Status>"_s);
    Protocolos4 p;
    p.protocoloIntegracaoCarga = 3;
    const auto r = cargas->BuscarCarga(&p);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Objeto->size(), 2u);
    EXPECT_EQ((*r->Objeto)[0]->NumeroCarga.value(), u"A"_s);
    EXPECT_TRUE((*r->Objeto)[1]->ValorFrete.specified()); // nil: present, without a value
    EXPECT_EQ((*r->Objeto)[1]->ValorFrete.value(), nullptr);
    EXPECT_TRUE(
        sent().contains(u"<protocolo xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\""_s)
        || sent().contains(u"<protocolo "_s));
}

// The items are called string and belong to the serialization arrays namespace, while the Objeto
// around them belongs to the result's. The answer has no Status, which does not stop it from being
// read.
TEST_F(Wire, ListOfTextsResultItemsInTheArraysNamespace)
{
    answer(u"BuscarListaReciboValePedagio"_s,
        u"<a:Objeto xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
        "<b:string>recibo 1</b:string><b:string>recibo 2</b:string></a:Objeto>"_s);
    const auto r = cargas->BuscarListaReciboValePedagio(12);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Objeto.value().size(), 2u);
    EXPECT_EQ(r->Objeto.value()[1], u"recibo 2"_s);
}

// Itens and the total belong to the result's namespace, but the keys inside Itens to that of the
// loads, so the reader has to change namespace between a list and its items.
TEST_F(Wire, PageOfKeysWithItsTotal)
{
    answer(u"BuscarCargasPendentesIntegracao"_s,
        u"<a:Objeto><a:Itens xmlns:b=\"http://schemas.datacontract.org/2004/07/"
        "Dominio.ObjetosDeValor.WebService.Carga\"><b:Protocolos><b:protocoloIntegracaoCarga>1"
        "</b:protocoloIntegracaoCarga></b:Protocolos><b:Protocolos><b:protocoloIntegracaoCarga>2"
        "</b:protocoloIntegracaoCarga></b:Protocolos></a:Itens>"
        "<a:NumeroTotalDeRegistro>120</a:NumeroTotalDeRegistro></a:Objeto>"
        "<a:Status>true</a:Status>"_s);
    const auto r = cargas->BuscarCargasPendentesIntegracao(0, 50, u"TO-1"_s, u"F-01"_s);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->Objeto.value(), nullptr);
    EXPECT_EQ(r->Objeto->NumeroTotalDeRegistro.value(), 120);
    ASSERT_EQ(r->Objeto->Itens->size(), 2u);
    EXPECT_EQ((*r->Objeto->Itens)[1]->protocoloIntegracaoCarga.value(), 2);
    // The three elements are matched as one run, which fixes the order of the parameters as well
    // as their values.
    EXPECT_TRUE(
        sent().contains(u"<inicio>0</inicio><limite>50</limite>"
                        "<codigoIntegracaoTipoOperacao>TO-1</codigoIntegracaoTipoOperacao>"_s))
        << sent().toStdString();
}

// The same page shape with plain numbers: the items are now called int and come from the
// serialization arrays namespace.
TEST_F(Wire, PageOfIntegers)
{
    answer(u"BuscarCargasAguardandoConfirmacaoCancelamento"_s,
        u"<a:Objeto><a:Itens xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
        "<b:int>7</b:int><b:int>8</b:int></a:Itens><a:NumeroTotalDeRegistro>2"
        "</a:NumeroTotalDeRegistro></a:Objeto>"_s);
    const auto r = cargas->BuscarCargasAguardandoConfirmacaoCancelamento(0, 10);
    expectReadWhole();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Objeto->Itens.value().size(), 2u);
    EXPECT_EQ(r->Objeto->Itens.value()[0], 7);
}

TEST_F(Wire, ListParametersOfIntegersAndOfKeys)
{
    answer(u"AgruparCargas"_s, u"<a:Objeto>5</a:Objeto>"_s);
    // The list is itself the parameter, so the path has no record in front of it and the third
    // number is found at ProtocoloCargas[2].
    cargas->AgruparCargas(ArrayOfint { 1, 2, 3 });
    expectReadWhole();
    EXPECT_TRUE(kept().contains(u"ProtocoloCargas[2]=3"_s)) << kept().join(u' ').toStdString();

    answer(u"VincularCargas"_s, u"<a:Objeto>true</a:Objeto>"_s);
    ArrayOfProtocolos2 chaves;
    // The keys carry 11 with R11 and 12 with R12. Checking a number at index 1 and a text at index
    // 0 shows that the items keep their order and do not mix their members.
    for (int i : { 11, 12 }) {
        auto p = std::make_unique<Protocolos4>();
        p->protocoloIntegracaoCarga = i;
        p->RastreamentoPedido = u"R"_s + QString::number(i);
        chaves.push_back(std::move(p));
    }
    cargas->VincularCargas(chaves);
    expectReadWhole();
    EXPECT_TRUE(kept().contains(u"protocolos[1].protocoloIntegracaoCarga=12"_s))
        << kept().join(u' ').toStdString();
    EXPECT_TRUE(kept().contains(u"protocolos[0].RastreamentoPedido=R11"_s));
}

// A member has three states on the wire, and one key shows them all: Remetente is assigned no
// object and goes out as nil, the number is assigned 0 and is written as 0, and Destinatario is
// never assigned and stays out.
TEST_F(Wire, AbsentAndNilMembersOfAKey)
{
    answer(u"ConfirmarFrete"_s, u"<a:Objeto>false</a:Objeto><a:Status>false</a:Status>"_s);
    Protocolos4 p;
    p.Remetente = std::unique_ptr<Pessoa2>();
    p.protocoloIntegracaoCarga = 0;
    const auto r = cargas->ConfirmarFrete(&p);
    expectReadWhole();
    // Remetente comes first although its name follows in the alphabet, because members go by
    // character code and capitals come before small letters. Ending the match with the closing
    // protocolo tag shows that no member follows the number.
    EXPECT_TRUE(sent().contains(u"<a:Remetente i:nil=\"true\"/><a:protocoloIntegracaoCarga>0"
                                "</a:protocoloIntegracaoCarga></protocolo>"_s))
        << sent().toStdString();
    EXPECT_FALSE(sent().contains(u"Destinatario"_s));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Objeto.specified());
    EXPECT_FALSE(r->Objeto.value());
    EXPECT_FALSE(r->CodigoMensagem.specified());
}

// The booking members are not Optional, so those never assigned are written too: a number as 0, a
// record as nil. An empty BookingPortageCargoDetails2 therefore still yields
// TotalNumberOfPackages=0, whereas an unassigned member of other classes is left out.
TEST_F(Wire, BookingWritesEveryMemberInItsOwnOrder)
{
    answer(u"RecebimentoBooking"_s, u"<a:Objeto>true</a:Objeto>"_s);
    Booking2 b;
    b.Reference = u"BK-1"_s;
    b.ModeOfTransport = 2;
    auto portage = std::make_unique<BookingPortage2>();
    portage->CargoDetails = std::make_unique<BookingPortageCargoDetails2>();
    b.Portage = std::move(portage);
    cargas->RecebimentoBooking(&b);
    expectReadWhole();
    const QStringList k = kept();
    EXPECT_TRUE(k.contains(u"booking.Reference=BK-1"_s));
    EXPECT_TRUE(k.contains(u"booking.ModeOfTransport=2"_s));
    EXPECT_TRUE(k.contains(u"booking.TypeOfTransport=0"_s));
    EXPECT_TRUE(k.contains(u"booking.Status=nil"_s));
    EXPECT_TRUE(k.contains(u"booking.Portage.CargoDetails.TotalNumberOfPackages=0"_s))
        << k.join(u'\n').toStdString();
    EXPECT_TRUE(k.contains(u"booking.Container=nil"_s));
}

// A dateTime that is neither optional nor nillable can be neither left out nor sent as nil, so an
// unset one goes out as 0001-01-01T00:00:00, with no zone. The air status sets its own in UTC and
// must show the Z, while the unassigned text StatusRemarks becomes nil.
TEST_F(Wire, BookingWritesAnUnsetDateTimeAsTheDefaultValue)
{
    answer(u"RecebimentoBooking"_s, u"<a:Objeto>true</a:Objeto>"_s);
    Booking2 b;
    auto status = std::make_unique<BookingStatus2>();
    auto maritimo = std::make_unique<BookingStatusMaritme2>();
    maritimo->StatusCode = u"EMB"_s;
    status->StatusMaritme = std::move(maritimo);
    auto aereo = std::make_unique<BookingStatusAir2>();
    aereo->StatusDateTime = std::make_unique<soap::TXSDateTime>(
        QDate(2026, 12, 15), QTime(9, 30), soap::TXSDateTime::Zone::Utc);
    status->StatusAir = std::move(aereo);
    b.Status = std::move(status);
    cargas->RecebimentoBooking(&b);
    expectReadWhole();
    const QStringList k = kept();
    for (const QString &line : { u"booking.Status.StatusMaritme.StatusCode=EMB"_s,
             u"booking.Status.StatusMaritme.StatusDateTime=0001-01-01T00:00:00"_s,
             u"booking.Status.StatusMaritme.StatusRemarks=nil"_s,
             u"booking.Status.StatusAir.StatusDateTime=2026-12-15T09:30:00Z"_s })
        EXPECT_TRUE(k.contains(line)) << line.toStdString() << "\n" << k.join(u'\n').toStdString();
}

TEST_F(Wire, NullableNumbersTravelAsNilAndComeBackWithoutAValue)
{
    answer(u"AtualizarModeloVeicularCarga"_s, u"<a:Objeto>true</a:Objeto>"_s);
    ModeloVeicular2 modelo;
    modelo.Descricao = u"Truck refrigerado"_s;
    auto divisao = std::make_unique<DivisaoCapacidadeModeloVeicular2>();
    // Coluna and Piso are set to "no value" and to 0 side by side, so a writer that confused the
    // two would fail one of the expectations below.
    divisao->Coluna = std::nullopt; // no value: nil, not 0
    divisao->Piso = 0;
    ArrayOfDivisaoCapacidadeModeloVeicular divisoes;
    divisoes.push_back(std::move(divisao));
    modelo.DivisaoCapacidade = std::move(divisoes);
    Protocolos4 p;
    p.protocoloIntegracaoCarga = 8;
    cargas->AtualizarModeloVeicularCarga(&modelo, &p);
    expectReadWhole();
    const QStringList k = kept();
    EXPECT_TRUE(k.contains(u"modeloVeicular.DivisaoCapacidade[0].Coluna=nil"_s))
        << k.join(u'\n').toStdString();
    EXPECT_TRUE(k.contains(u"modeloVeicular.DivisaoCapacidade[0].Piso=0"_s));
    EXPECT_TRUE(k.contains(u"protocolo.protocoloIntegracaoCarga=8"_s));

    answer(u"BuscarModelosVeiculares"_s,
        u"<a:Objeto><a:Itens xmlns:b=\"http://schemas.datacontract.org/2004/07/"
        "Dominio.ObjetosDeValor.Embarcador.Carga\"><b:ModeloVeicular><b:DivisaoCapacidade>"
        "<b:DivisaoCapacidadeModeloVeicular><b:Coluna i:nil=\"true\"/><b:Piso>2</b:Piso>"
        "</b:DivisaoCapacidadeModeloVeicular></b:DivisaoCapacidade></b:ModeloVeicular>"
        "</a:Itens><a:NumeroTotalDeRegistro>1</a:NumeroTotalDeRegistro></a:Objeto>"_s);
    const auto r = cargas->BuscarModelosVeiculares(0, 10);
    ASSERT_NE(r, nullptr);
    // itens and d refer to objects that r owns, so r has to stay alive for as long as they are
    // used.
    const auto &itens = *r->Objeto->Itens;
    ASSERT_EQ(itens.size(), 1u);
    const auto &d = *(*itens[0]->DivisaoCapacidade)[0];
    EXPECT_FALSE(d.Coluna.value().has_value()); // nil: no value, but present
    EXPECT_TRUE(d.Coluna.specified());
    EXPECT_EQ(d.Piso.value(), 2);
}

TEST_F(Wire, ANilResultIsNoObjectAndAMissingOneAnError)
{
    // The body is written out by hand because answer() cannot give a Result that is itself nil.
    answerBody = ("<BuscarCargaPorTransportadorResponse xmlns=\"http://tempuri.org/\">"
                  "<BuscarCargaPorTransportadorResult i:nil=\"true\" "
                  "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"/>"
                  "</BuscarCargaPorTransportadorResponse>");
    const auto r = cargas->BuscarCargaPorTransportador(4);
    EXPECT_EQ(r.get(), nullptr);
    // The returned holder is empty, and reaching through it throws a ResponseError instead of
    // following a null pointer. A caller who expects a nil result has to test get() first.
    EXPECT_THROW((void)r->Status, soap::ResponseError);

    // Here the Result element is missing altogether, which is an error in the call itself, whereas
    // a nil Result lets the call return.
    answerBody = "<BuscarCargaPorTransportadorResponse xmlns=\"http://tempuri.org/\"/>";
    EXPECT_THROW(cargas->BuscarCargaPorTransportador(4), soap::ResponseError);
    // The expected Result element is present but inside a response of another name, and the call
    // must refuse it rather than search for the Result wherever it stands.
    answerBody = "<OutraResponse xmlns=\"http://tempuri.org/\"><BuscarCargaPorTransportadorResult/>"
                 "</OutraResponse>";
    EXPECT_THROW(cargas->BuscarCargaPorTransportador(4), soap::ResponseError);
}

} // namespace

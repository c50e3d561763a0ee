#include "billing/banks/bsCobranca.h"
#include "billing/pix/PixCDPSPItau.h"
#include "billing/pix/bsCobrancaPix.h"
#include "tests/billing/pix/FakeItau.h"
#include "tests/billing/pix/PixTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using fake::Reply;
using Json = nlohmann::ordered_json;

namespace {

Json bodyOf(const fake::RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

bool isTxid(const QString &s)
{
    static const QRegularExpression re(u"^[0-9A-F]{32}$"_s);
    return re.match(s).hasMatch();
}

class SlipPix : public ::testing::Test {
public: // the cases' set-up functions reach the fake and the slip
    static void SetUpTestSuite() { trustTestAuthority(); }
    void SetUp() override
    {
        itau.useAsDefaultHosts();
        TEmissaoQrCode &e = slip.EmissaoQrCode();
        e.Gerar = 1;
        e.ChavePIX = u"11222333000181"_s;
        e.RecebedorNome = u"Frigorífico Modelo"_s;
        e.RecebedorCEP = u"01001-000"_s;
        e.RecebedorCidade = u"São Paulo"_s;
        e.RecebedorUF = u"SP"_s;
        e.Ambiente = 0;
        e.TimeOut = 5000;
        e.CodigoBanco = 341;
        e.ClientID = itau.clientId;
        e.ClientSecret = itau.clientSecret;
        e.CompradorNome = u" Açougue Boi Gordo "_s;
        e.CompradorDocumento = u"111.444.777-35"_s;
        e.ValorOriginal = 150.5;
        e.TempoExpiracao = 3600;
        e.Vencimento = text::encodeDate(2024, 12, 20);
        e.DiasPagarAposVenc = 30;
    }
    // A charge the PSP holds, as a stored TxID and location.
    void storeImmediateCharge()
    {
        const TQrCodePIX first = slip.GerarCobrancaImediataPix();
        slip.EmissaoQrCode().TXID = first.IdTX;
        slip.EmissaoQrCode().idLocation = first.idLocation;
        slip.EmissaoQrCode().Location = first.Location;
        itau.peer.clearRequests();
    }

    FakeItau itau;
    TbsTitulo slip;
};

TEST_F(SlipPix, ImmediateChargeIsCreated)
{
    const TQrCodePIX &q = slip.GerarCobrancaImediataPix();
    const auto put = itau.requestsOf("cob.put");
    ASSERT_EQ(put.size(), 1);
    EXPECT_TRUE(isTxid(q.IdTX));
    EXPECT_EQ(put[0].path, "/sandboxapi/pix_recebimentos_ext_v2/v2/cob/" + q.IdTX.toLatin1());
    EXPECT_EQ(put[0].header("Content-Type"), "application/json");
    EXPECT_EQ(put[0].body,
        R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"11144477735",)"
        R"("nome":"Açougue Boi Gordo"},"valor":{"original":"150.50",)"
        R"("modalidadeAlteracao":0},"chave":"11222333000181"})");
    const Json cob = itau.cob(q.IdTX);
    EXPECT_EQ(q.QrCode.toStdString(), cob["pixCopiaECola"].get<std::string>());
    EXPECT_EQ(q.idLocation.toStdString(), std::to_string(cob["loc"]["id"].get<qint64>()));
    EXPECT_EQ(q.Location.toStdString(), cob["loc"]["location"].get<std::string>());
    EXPECT_EQ(&q, &slip.QRCodePix());
    EXPECT_TRUE(slip.EmissaoQrCode().TXID.isEmpty());
}

TEST_F(SlipPix, ImmediateChargeWithoutCopyAndPasteBuildsItsBRCode)
{
    itau.sendCopiaECola = false;
    const TQrCodePIX q = slip.GerarCobrancaImediataPix();
    EXPECT_TRUE(q.QrCode.startsWith(u"000201010212"_s));
    EXPECT_NE(q.QrCode.indexOf(q.Location), -1);
    EXPECT_NE(q.QrCode.indexOf(u"62070503***"_s), -1);
    EXPECT_EQ(decodeQrPicture(q.QrCode), q.QrCode);
}

TEST_F(SlipPix, AnActiveStoredChargeIsReused)
{
    storeImmediateCharge();
    const QString txid = slip.EmissaoQrCode().TXID;
    const TQrCodePIX q = slip.GerarCobrancaImediataPix();
    EXPECT_TRUE(itau.requestsOf("cob.put").isEmpty());
    ASSERT_EQ(itau.requestsOf("cob.get").size(), 1);
    EXPECT_EQ(itau.requestsOf("cob.get")[0].target,
        "/sandboxapi/pix_recebimentos_ext_v2/v2/cob/" + txid.toLatin1());
    EXPECT_EQ(q.IdTX, txid);
    EXPECT_NE(q.QrCode.indexOf(u"05%1%2"_s.arg(txid.size()).arg(txid)), -1);
    EXPECT_NE(q.QrCode.indexOf(slip.EmissaoQrCode().Location), -1);
}

// The API's schema requires "calendario", "valor" with its "original", and "chave" in every
// immediate charge; without an expiry time the calendar goes empty.
TEST_F(SlipPix, ImmediateChargeCarriesTheMembersTheApiRequires)
{
    struct Case {
        const char *label;
        int expiracao;
        Json calendario;
    };
    const Case cases[] = {
        { "no expiry time", 0, Json::object() },
        { "an expiry time", 600, { { "expiracao", 600 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        itau.peer.clearRequests();
        slip.EmissaoQrCode().TempoExpiracao = c.expiracao;
        const TQrCodePIX q = slip.GerarCobrancaImediataPix();
        const Json body = bodyOf(itau.requestsOf("cob.put").value(0));
        EXPECT_EQ(body["calendario"], c.calendario);
        EXPECT_TRUE(body["valor"].contains("original"));
        EXPECT_EQ(body["chave"], "11222333000181");
        EXPECT_FALSE(q.QrCode.isEmpty());
    }
}

TEST_F(SlipPix, AChargeThatIsNoLongerActiveIsMadeAgain)
{
    struct Case {
        const char *label;
        std::function<void(SlipPix &)> arrange;
    };
    const Case cases[] = {
        { "paid",
            [](SlipPix &t) { t.itau.setCobStatus(t.slip.EmissaoQrCode().TXID, u"CONCLUIDA"_s); } },
        { "unknown to the PSP",
            [](SlipPix &t) {
                t.slip.EmissaoQrCode().TXID = u"NAOEXISTE0000000000000000000000X"_s;
            } },
        { "active, location not stored",
            [](SlipPix &t) { t.slip.EmissaoQrCode().Location.clear(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        storeImmediateCharge();
        c.arrange(*this);
        const QString old = slip.EmissaoQrCode().TXID;
        const TQrCodePIX q = slip.GerarCobrancaImediataPix();
        const auto put = itau.requestsOf("cob.put");
        ASSERT_EQ(put.size(), 1);
        EXPECT_NE(q.IdTX, old);
        EXPECT_TRUE(isTxid(q.IdTX));
        const Json body = bodyOf(put[0]);
        EXPECT_EQ(body["devedor"]["cpf"], "11144477735");
        EXPECT_EQ(body["valor"]["original"], "150.50");
        EXPECT_EQ(body["calendario"]["expiracao"], 3600);
    }
}

TEST_F(SlipPix, PayerDocumentDecidesCpfOrCnpj)
{
    struct Case {
        const char *label;
        QString nome, documento;
        Json devedor; // null: no payer
        QString error;
    };
    const Case cases[] = {
        { "11 digits", u"Ana"_s, u"111.444.777-35"_s,
            { { "cpf", "11144477735" }, { "nome", "Ana" } }, {} },
        { "14 digits", u"Boi Gordo"_s, u"11.222.333/0001-81"_s,
            { { "cnpj", "11222333000181" }, { "nome", "Boi Gordo" } }, {} },
        { "no name", u"  "_s, u"11144477735"_s, nullptr, {} },
        { "name without document", u"Ana"_s, u" - "_s, nullptr,
            u"Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        itau.peer.clearRequests();
        slip.EmissaoQrCode().CompradorNome = c.nome;
        slip.EmissaoQrCode().CompradorDocumento = c.documento;
        const QString error = messageOf([&] { slip.GerarCobrancaPix(); });
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(itau.requestsOf("cobv.put").isEmpty());
            continue;
        }
        EXPECT_EQ(error, u"<no error>"_s);
        const Json body = bodyOf(itau.requestsOf("cobv.put").value(0));
        if (c.devedor.is_null())
            EXPECT_FALSE(body.contains("devedor"));
        else
            EXPECT_EQ(body["devedor"], c.devedor);
    }
}

TEST_F(SlipPix, DueDateChargeCarriesFineInterestAndDiscount)
{
    struct Case {
        const char *label;
        int descontoModalidade;
        Json desconto;
    };
    const Case cases[] = {
        { "fixed-date discount", 2,
            { { "modalidade", 2 },
                { "descontoDataFixa",
                    { { { "data", "2024-12-20" }, { "valorPerc", "5.00" } } } } } },
        { "daily percentage", 5, { { "modalidade", 5 }, { "valorPerc", "5.00" } } },
    };
    TEmissaoQrCode &e = slip.EmissaoQrCode();
    e.MultaModaliade = 2;
    e.MultaValorPerc = 2;
    e.JurosModaliade = 3;
    e.JurosValorPerc = 1.005; // kept to four places, sent to two
    e.DescontoValorPerc = 5;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        itau.peer.clearRequests();
        e.DescontoModaliade = c.descontoModalidade;
        const TQrCodePIX q = slip.GerarCobrancaPix();
        const Json body = bodyOf(itau.requestsOf("cobv.put").value(0));
        EXPECT_EQ(body["calendario"],
            (Json { { "dataDeVencimento", "2024-12-20" }, { "validadeAposVencimento", 30 } }));
        EXPECT_EQ(body["chave"], "11222333000181");
        EXPECT_EQ(body["valor"]["original"], "150.50");
        EXPECT_EQ(body["valor"]["multa"], (Json { { "modalidade", 2 }, { "valorPerc", "2.00" } }));
        EXPECT_EQ(body["valor"]["juros"], (Json { { "modalidade", 3 }, { "valorPerc", "1.01" } }));
        EXPECT_EQ(body["valor"]["desconto"], c.desconto);
        EXPECT_TRUE(isTxid(q.IdTX));
        EXPECT_FALSE(q.QrCode.isEmpty());
        EXPECT_FALSE(itau.cobv(q.IdTX).is_null());
    }
}

TEST_F(SlipPix, ANewDueDateChargeCancelsThePreviousOne)
{
    const QString first = slip.GerarCobrancaPix().IdTX;
    slip.EmissaoQrCode().TXID = first;
    itau.peer.clearRequests();
    const QString second = slip.GerarCobrancaPix().IdTX;
    const auto got = itau.requests();
    ASSERT_EQ(got.size(), 4); // token, PATCH; token, PUT
    EXPECT_EQ(FakeItau::operationOf(got[1]), "cobv.patch");
    EXPECT_EQ(got[1].path, "/sandboxapi/pix_recebimentos_ext_v2/v2/cobv/" + first.toLatin1());
    EXPECT_EQ(got[1].body, R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
    EXPECT_EQ(FakeItau::operationOf(got[3]), "cobv.put");
    EXPECT_EQ(itau.cobv(first)["status"], "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(itau.cobv(second)["status"], "ATIVA");
    EXPECT_TRUE(slip.EmissaoQrCode().TXID.isEmpty());
}

TEST_F(SlipPix, ARefusedCancellationMakesNoSecondCharge)
{
    const QString first = slip.GerarCobrancaPix().IdTX;
    slip.EmissaoQrCode().TXID = first;
    struct Case {
        const char *label;
        Reply reply;
        QString detail;
    };
    const Case cases[] = {
        { "400 with a problem",
            Reply { 400, {},
                R"({"title":"Cobrança não encontra-se mais com o status ATIVA","status":400,"detail":"Paga."})" },
            u"400 - Cobrança não encontra-se mais com o status ATIVA: Paga."_s },
        { "500", Reply { 500, {}, {} }, u"500 - Internal Server Error"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        itau.peer.clearRequests();
        itau.replyNext("cobv.patch", c.reply);
        EXPECT_EQ(messageOf([&] { slip.GerarCobrancaPix(); }),
            u"Não foi possível cancelar a cobrança Pix anterior (TxID %1); nenhuma nova "
            u"cobrança foi gerada. %2"_s.arg(first, c.detail));
        EXPECT_TRUE(itau.requestsOf("cobv.put").isEmpty());
        EXPECT_EQ(slip.EmissaoQrCode().TXID, first);
    }
}

TEST_F(SlipPix, FailedCreationsLeaveNoQrCode)
{
    struct Case {
        const char *label;
        QByteArray operation;
        std::function<void(SlipPix &)> arrange;
        // A slow machine may give up before the request is sent: then fewer went out.
        bool mayEndEarly = false;
    };
    const Case cases[] = {
        { "400 with a problem", "cob.put",
            [](SlipPix &t) {
                t.itau.replyNext(
                    "cob.put", Reply { 400, {}, R"({"title":"Cobrança inválida","status":400})" });
            } },
        { "500", "cob.put",
            [](SlipPix &t) {
                t.itau.replyNext("cob.put", Reply { 500, {}, "falha" });
            } },
        { "time-out", "cob.put",
            [](SlipPix &t) {
                t.slip.EmissaoQrCode().TimeOut = 300;
                t.itau.delayNext("cob.put", 1500);
            },
            true },
        { "redirect to another host", "cob.put",
            [](SlipPix &t) {
                t.itau.replyNext("cob.put",
                    Reply { 307,
                        { { "Location",
                            "https://localhost:" + QByteArray::number(t.itau.peer.port())
                                + "/roubo" } },
                        {} });
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        itau.peer.clearRequests();
        slip.QRCodePix() = { u"1"_s, u"velha"_s, u"velho"_s, u"TX"_s };
        c.arrange(*this);
        const TQrCodePIX q = slip.GerarCobrancaImediataPix();
        EXPECT_TRUE(q.QrCode.isEmpty() && q.IdTX.isEmpty() && q.Location.isEmpty()
            && q.idLocation.isEmpty());
        if (c.mayEndEarly) {
            EXPECT_LE(itau.requestsOf(c.operation).size(), 1);
            EXPECT_LE(itau.requests().size(), 2);
            itau.delayNext(c.operation, 0); // a delay the time-out left unused
        } else {
            EXPECT_EQ(itau.requestsOf(c.operation).size(), 1);
            EXPECT_EQ(itau.requests().size(), 2); // token and the charge: nothing else went out
        }
        slip.EmissaoQrCode().TimeOut = 5000;
    }
}

TEST_F(SlipPix, LocationIsCreatedOrBuiltFromTheStoredOne)
{
    const TQrCodePIX created = slip.GerarLocationPix();
    ASSERT_EQ(itau.requestsOf("loc.post").size(), 1);
    EXPECT_EQ(itau.requestsOf("loc.post")[0].body, R"({"tipoCob" : "cob"})");
    EXPECT_FALSE(created.idLocation.isEmpty());
    EXPECT_TRUE(created.QrCode.startsWith(u"000201010212"_s));
    EXPECT_NE(created.QrCode.indexOf(created.Location), -1);

    // A stored location is rebuilt locally, for any bank.
    slip.EmissaoQrCode().CodigoBanco = 237;
    slip.EmissaoQrCode().idLocation = created.idLocation;
    slip.EmissaoQrCode().Location = created.Location;
    slip.EmissaoQrCode().TXID = u"TXGUARDADO"_s;
    itau.peer.clearRequests();
    const TQrCodePIX local = slip.GerarLocationPix();
    EXPECT_TRUE(itau.requests().isEmpty());
    EXPECT_EQ(local.idLocation, created.idLocation);
    EXPECT_EQ(local.IdTX, u"TXGUARDADO"_s);
    EXPECT_NE(local.QrCode.indexOf(u"0510TXGUARDADO"_s), -1);
    EXPECT_NE(local.QrCode.indexOf(u"5918Frigorifico Modelo6009Sao Paulo610801001000"_s), -1);
}

TEST_F(SlipPix, LocationIsReadBack)
{
    const TQrCodePIX created = slip.GerarLocationPix();
    slip.EmissaoQrCode().idLocation = created.idLocation;
    slip.EmissaoQrCode().TXID = u"VELHO"_s;
    itau.peer.clearRequests();
    const TQrCodePIX read = slip.ConsultarLocation();
    EXPECT_EQ(itau.requestsOf("loc.get").value(0).path,
        "/sandboxapi/pix_recebimentos_ext_v2/v2/loc/" + created.idLocation.toLatin1());
    EXPECT_EQ(read.Location, created.Location);
    EXPECT_EQ(read.QrCode, created.QrCode);
    EXPECT_TRUE(slip.EmissaoQrCode().TXID.isEmpty());

    // The consultations report what goes wrong.
    slip.EmissaoQrCode().idLocation = u"999"_s;
    EXPECT_EQ(messageOf([&] { slip.ConsultarLocation(); }),
        u"Não foi possível consultar o QR Code dinâmico (location 999). 404 - Location não encontrada: Nenhuma location com esse id."_s);
    slip.EmissaoQrCode().idLocation = u"abc"_s;
    EXPECT_EQ(messageOf([&] { slip.ConsultarLocation(); }),
        u"Identificador do QR Code dinâmico (location) inválido: abc"_s);
    slip.EmissaoQrCode().idLocation = created.idLocation;
    slip.EmissaoQrCode().ClientSecret = u"errado"_s;
    EXPECT_TRUE(
        messageOf([&] { slip.ConsultarLocation(); }).startsWith(u"Erro HTTP: 401, Metodo: POST"_s));

    // An empty id reads nothing and keeps the other values.
    slip.QRCodePix() = { u"1"_s, u"loc"_s, u"qr"_s, u"tx"_s };
    slip.EmissaoQrCode().idLocation.clear();
    itau.peer.clearRequests();
    const TQrCodePIX same = slip.ConsultarLocation();
    EXPECT_TRUE(itau.requests().isEmpty());
    EXPECT_TRUE(same.QrCode.isEmpty());
    EXPECT_EQ(same.Location, u"loc"_s);
    EXPECT_EQ(same.IdTX, u"tx"_s);
}

TEST_F(SlipPix, ImmediateChargeConsultationGivesThePayment)
{
    // The fake PSP's locations carry no txid: point the stored location at a charge.
    const TQrCodePIX charge = slip.GerarCobrancaImediataPix();
    itau.replyNext("loc.get",
        Reply { 200, {},
            QByteArray::fromStdString(Json { { "id", charge.idLocation.toLongLong() },
                { "txid", charge.IdTX.toStdString() },
                { "location", charge.Location.toStdString() },
                { "tipoCob", "cob" } }.dump()) });
    slip.EmissaoQrCode().idLocation = charge.idLocation;
    std::unique_ptr<TConsultaImediata> active = slip.ConsultarCobrancaImediataTXId();
    EXPECT_EQ(active->DadosPagamento.Status, TPIXStatusCobranca::stcATIVA);
    EXPECT_EQ(active->DadosPagamento.Valor, 0);
    EXPECT_EQ(active->DadosPagamento.DataHora, 0);
    EXPECT_EQ(active->QrCodePIX.IdTX, charge.IdTX);
    EXPECT_EQ(active->ConsultaJson, charge.IdTX);
    EXPECT_EQ(slip.EmissaoQrCode().TXID, charge.IdTX);

    itau.addPayment(charge.IdTX, u"E60701190202403011230DY5386UV0X5"_s, u"150.50"_s,
        u"2024-03-01T15:30:00.250Z"_s);
    itau.replyNext("loc.get",
        Reply { 200, {},
            QByteArray::fromStdString(Json { { "id", charge.idLocation.toLongLong() },
                { "txid", charge.IdTX.toStdString() },
                { "location", charge.Location.toStdString() } }
                                          .dump()) });
    auto paid = slip.ConsultarCobrancaImediataTXId();
    const TPagamentoPix &p = paid->DadosPagamento;
    EXPECT_EQ(p.Status, TPIXStatusCobranca::stcCONCLUIDA);
    EXPECT_EQ(p.Valor, 150.5);
    EXPECT_EQ(p.endToEndId, u"E60701190202403011230DY5386UV0X5"_s);
    EXPECT_EQ(text::toDateTime(p.DataHora),
        QDateTime(QDate(2024, 3, 1), QTime(15, 30, 0, 250), Qt::UTC).toLocalTime());
    EXPECT_EQ(paid->CobCompleta.pix.size(), 1u);
    const Json retorno = Json::parse(p.Retorno.toStdString());
    EXPECT_EQ(retorno["status"], "CONCLUIDA");
    EXPECT_EQ(retorno["pix"][0]["valor"], "150.50");
    EXPECT_EQ(paid->RetornoJson.toUtf8(), p.Retorno);
    const TQrCodePIX kept = slip.QRCodePix();
    paid.reset();
    EXPECT_EQ(slip.QRCodePix().IdTX, kept.IdTX); // the result owned copies only

    // A charge the PSP cannot read is reported, not passed off as no payment.
    itau.replyNext("loc.get",
        Reply { 200, {},
            QByteArray::fromStdString(Json { { "id", charge.idLocation.toLongLong() },
                { "txid", charge.IdTX.toStdString() },
                { "location", charge.Location.toStdString() } }
                                          .dump()) });
    itau.replyNext("cob.get", Reply { 500, {}, "indisponível" });
    EXPECT_EQ(messageOf([&] { slip.ConsultarCobrancaImediataTXId(); }),
        u"Não foi possível consultar a cobrança Pix %1. 500 - Internal Server Error: "
        u"indisponível"_s.arg(charge.IdTX));
}

TEST_F(SlipPix, NothingHappensWithoutGerarOrForAnotherBank)
{
    slip.EmissaoQrCode().Gerar = 0;
    slip.QRCodePix() = { u"1"_s, u"loc"_s, u"qr"_s, u"tx"_s };
    EXPECT_TRUE(slip.GerarCobrancaImediataPix().QrCode.isEmpty());
    slip.QRCodePix() = { u"1"_s, u"loc"_s, u"qr"_s, u"tx"_s };
    EXPECT_TRUE(slip.GerarCobrancaPix().IdTX.isEmpty());
    slip.QRCodePix() = { u"1"_s, u"loc"_s, u"qr"_s, u"tx"_s };
    EXPECT_TRUE(slip.GerarLocationPix().Location.isEmpty());
    slip.QRCodePix() = { u"1"_s, u"loc"_s, u"qr"_s, u"tx"_s };
    EXPECT_EQ(slip.ConsultarLocation().QrCode, u"qr"_s);
    EXPECT_TRUE(slip.ConsultarCobrancaImediataTXId()->QrCodePIX.IdTX.isEmpty());

    slip.EmissaoQrCode().Gerar = 1;
    slip.EmissaoQrCode().CodigoBanco = 237;
    EXPECT_TRUE(slip.GerarCobrancaImediataPix().QrCode.isEmpty());
    slip.EmissaoQrCode().TXID = u"QUALQUER"_s;
    EXPECT_TRUE(slip.GerarCobrancaPix().QrCode.isEmpty());
    EXPECT_TRUE(slip.GerarLocationPix().QrCode.isEmpty());
    EXPECT_TRUE(itau.requests().isEmpty());

    slip.EmissaoQrCode().CodigoBanco = 341;
    slip.EmissaoQrCode().RecebedorUF = u"ZZ"_s;
    EXPECT_EQ(messageOf([&] { slip.GerarCobrancaImediataPix(); }), u"UF inválido: ZZ"_s);
    slip.EmissaoQrCode().RecebedorUF = u"SP"_s;
    slip.EmissaoQrCode().ChavePIX = u"chave"_s;
    EXPECT_EQ(messageOf([&] { slip.GerarCobrancaImediataPix(); }), u"Chave Inválida: chave"_s);
    EXPECT_TRUE(itau.requests().isEmpty());
}

} // namespace

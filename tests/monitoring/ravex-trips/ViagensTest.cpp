// Ravex invoiced trips: trip, deliveries, invoices and items sent with their ids kept, what a
// look-up finds kept too, failures reported as failures, and the cancellation, against a fake
// Ravex. The operations run as an opener of one trip would start them.
#include "tests/monitoring/integracao/MonitoringFixture.h"

#include <QRegularExpression>
#include <QThread>

#include <nlohmann/json.hpp>

using namespace monitoringtest;
using Json = nlohmann::ordered_json;

namespace {

// Fixture with one invoiced trip: load list 500, orders 600 and 601 of the same customer, one
// invoice per order (800 and 801) and three items. The expected strings in the tests are built on
// these keys and amounts, so a changed row here shifts totals and id strings further down.
class Viagens : public MonitoringTest {
protected:
    void SetUp() override
    {
        MonitoringTest::SetUp();
        // The rows below use fixed keys, and ids() aggregates whole tables without a filter. Rows
        // left in these tables would clash with the inserts or add entries to the expected
        // strings.
        host->exec(
            u"TRUNCATE velka_mat.nota_saida, velka_mat.nota_devolucao, velka_nfe.nota_fiscal, "
            u"velka_nfe.item_nota, velka_fis.cte, velka_fis.cte_viagem, "
            u"velka_fis.cte_viagem_pedido"_s);
        // The two ids set right after this come back in the trip's body as embarcadorId "55" and
        // unidadeId "66".
        parametros(u"X"_s, 1);
        host->exec(
            u"UPDATE velka_ven.parametros SET id_embarcador_ravex = '55', id_empresa_ravex = '66'"_s);
        // The registered API address is the fake's own, so the relative resource paths below
        // resolve to routes on the peer.
        api(1, peer.url());
        // This path ends in a slash and takes the load list's number at its end: 500 gives
        // /viagens/identificador/500.
        recurso(1, u"localizarViagemFaturadaIdentificador"_s, u"viagens/identificador/"_s);
        recurso(1, u"enviarViagemFaturada"_s, u"viagens"_s);
        // The names after a colon are replaced by stored ids. The second one takes the customer's
        // id_integracao_ravex, not the order's number, so order 600 is looked up at
        // /viagens/VF1/entregas/2020.
        recurso(1, u"localizarEntrega"_s,
            u"viagens/:id_viagem_monitoramento/entregas/:id_integracao_ravex_pedido"_s);
        recurso(1, u"enviarEntregas"_s, u"viagens/:id_viagem_monitoramento/entregas"_s);
        recurso(1, u"enviarNotasFiscais"_s,
            u"viagens/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas"_s);
        recurso(1, u"enviarItensNotasFiscais"_s,
            u"viagens/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas/"
            u":id_integracao_monitoramento_nota/itens"_s);
        recurso(1, u"cancelarViagemFaturada"_s, u"viagens/:id_viagem_monitoramento/cancelar"_s);

        host->exec(
            u"INSERT INTO velka_fin.tipo_cliente (sequencial_tipo_cliente, descricao) VALUES (3, 'Varejo')"_s);
        // Both orders belong to this customer, so their delivery look-ups go to the same address,
        // ending in 2020.
        host->exec(u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, "
                   u"sequencial_tipo_cliente, "
                   u"cidade, uf, bairro, latitude, longitude, id_integracao_ravex) VALUES "
                   u"(20, 'Mercado Vinte', 3, 'Cuiabá', 'MT', 'Centro', -15.6, -56.1, 2020)"_s);
        host->exec(u"INSERT INTO velka_fro.proprietario (codigo_proprietario, descricao, "
                   u"id_integracao_ravex) VALUES (4, 'Lima', 'PR4')"_s);
        // The vehicle leads to the trip's two fleet ids: its own VE1 becomes veiculoId and its
        // owner's PR4 becomes transportadoraId.
        host->exec(u"INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, "
                   u"codigo_proprietario, id_integracao_ravex) VALUES (10, 'ABC1234', 4, 'VE1')"_s);
        host->exec(u"INSERT INTO velka_ven.produto (codigo_produto, descricao, peso_bruto, "
                   u"id_integracao_ravex) VALUES (5, 'Picanha', 1, 'P5')"_s);
        host->exec(
            u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa, "
            u"codigo_veiculo, km_final, data_saida) VALUES (500, 1, 10, 120.5, '2026-03-01')"_s);
        // ordem_carregamento runs against the order number: 601 has 2 and 600 has 1. Deliveries go
        // in descending loading order, so the first delivery id answered belongs to 601.
        host->exec(
            u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
            u"data_emissao, sequencial_romaneio, ordem_carregamento) VALUES "
            u"(600, 1, 20, now(), 500, 1), (601, 1, 20, now(), 500, 2)"_s);
        // The trip's totals are sums over these two rows: gross weight 10.5 + 4 = 14.5 and value
        // 150.25 + 20 = 170.25.
        host->exec(
            u"INSERT INTO velka_mat.nota_saida (sequencial_nota_saida, codigo_empresa, "
            u"sequencial_romaneio, sequencial_pedido, peso_bruto, peso_liquido, valor_total, "
            u"quantidade_volumes) VALUES (700, 1, 500, 600, 10.5, 10, 150.25, 3), "
            u"(701, 1, 500, 601, 4, 3.5, 20, 1)"_s);
        host->exec(u"INSERT INTO velka_nfe.nota_fiscal (id_nota_fiscal, sequencial_nota_saida, "
                   u"numero_documento, serie, situacao, peso_bruto, peso_liquido, valor_total, "
                   u"quantidade_volumes) VALUES (800, 700, 1234, '1', 'A', 10.5, 10, 150.25, 3), "
                   u"(801, 701, 1235, '1', 'A', 4, 3.5, 20, 1)"_s);
        // Invoice 800 has items 810 and 811, invoice 801 has 812. With the invoices sent in that
        // order, the item counter gives I1 and I2 to the first and I3 to the second.
        host->exec(
            u"INSERT INTO velka_nfe.item_nota (id_item_nota, id_nota_fiscal, codigo_produto, "
            u"unidade_medida, valor_unitario, quantidade, quantidade_volumes) VALUES "
            u"(810, 800, 5, 'KG', 45.9, 2.5, 1), (811, 800, 5, 'UN', 10, 2, 2), "
            u"(812, 801, 5, 'KG', 8, 4, 1)"_s);
        host->exec(u"INSERT INTO velka_fis.cte (id_cte, numero_documento, situacao, data_emissao) "
                   u"VALUES (900, 55, 'A', '2026-03-01 08:00:00')"_s);
        host->exec(u"INSERT INTO velka_fis.cte_viagem (id_cte_viagem, id_cte) VALUES (910, 900)"_s);
        // The CT-e is tied to outgoing note 700 alone, so invoice 800 has one and invoice 801 has
        // none. The test of the bodies needs both kinds.
        host->exec(u"INSERT INTO velka_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, "
                   u"sequencial_nota_saida) VALUES (920, 910, 700)"_s);

        peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
        // Both look-ups answer that nothing was found, which makes a plain send go on to the POST.
        // Tests that need a record to exist on the platform replace these routes.
        peer.route("GET", "/viagens/identificador/500", respostaJson(200, R"({"success":false})"));
        peer.route("POST", "/viagens", respostaJson(200, R"({"success":true,"data":"VF1"})"));
        peer.route("GET", "/viagens/VF1/entregas/2020", respostaJson(200, R"({"success":false})"));
        // Ids made from the request: one per delivery, invoice and item.
        peer.setFallback([this](const fake::RecordedRequest &r) {
            // The whole path is compared, so deliveries are accepted for trip VF1 alone. A trip
            // stored under another id gets the 404 at the end of this function.
            if (r.method == "POST" && r.path == "/viagens/VF1/entregas")
                return respostaJson(
                    200, R"({"success":true,"data":"E)" + QByteArray::number(++entregas) + "\"}");
            // Matching on the end of the path keeps invoices and items apart: an item's address
            // also contains "/notas/" but ends in "/itens".
            if (r.method == "POST" && r.path.endsWith("/notas"))
                return respostaJson(
                    200, R"({"success":true,"data":"N)" + QByteArray::number(++notas) + "\"}");
            // itemReply and cancelReply are read when the request arrives, so a test can change
            // the answer between two clicks without setting the fallback again.
            if (r.method == "POST" && r.path.endsWith("/itens"))
                return respostaJson(200, itemReply(++itens));
            if (r.method == "PUT" && r.path.endsWith("/cancelar"))
                return respostaJson(200, cancelReply);
            // A request that fits no route and no pattern above gets a 404, so an address built
            // wrongly shows up as a failed step.
            return respostaJson(404, "{}");
        });
        // The load list is chosen before the form is shown, as an opener does it.
        form->vSequencialRomaneio = 500;
        form->show();
    }

    // Lists the recorded requests of one method in the order they arrived, so index 0 is the first
    // one sent. An empty path matches any address. The login is left out in both cases, so an
    // empty list for "POST" means that no business data went out, even if the form authenticated.
    QList<fake::RecordedRequest> sent(const QByteArray &method, const QByteArray &path = {}) const
    {
        QList<fake::RecordedRequest> out;
        for (const auto &r : peer.requests())
            if (r.method == method && (path.isEmpty() || r.path == path) && r.path != "/login")
                out << r;
        return out;
    }
    // Puts the stored ids into one string of four groups parted by spaces: trip, deliveries by
    // order number, invoices by id, items by id. A missing id shows as "-", so a finished send
    // reads "VF1 E2,E1 N1,N2 I1,I2,I3" and an untouched one "- -,- -,- -,-,-". The trip's part is
    // a scalar subquery and needs romaneio to hold a single row.
    QString ids()
    {
        return scalar(
            u"SELECT (SELECT COALESCE(id_viagem_monitoramento, '-') FROM velka_ven.romaneio) "
            u"|| ' ' || (SELECT string_agg(COALESCE(id_entrega_monitoramento, '-'), ',' "
            u"ORDER BY sequencial_pedido) FROM velka_ven.pedido) || ' ' || "
            u"(SELECT string_agg(COALESCE(id_integracao_monitoramento, '-'), ',' ORDER BY "
            u"id_nota_fiscal) FROM velka_nfe.nota_fiscal) || ' ' || (SELECT "
            u"string_agg(COALESCE(id_integracao_monitoramento, '-'), ',' ORDER BY "
            u"id_item_nota) FROM velka_nfe.item_nota)"_s);
    }

    fake::HttpPeer peer;
    // The counters are raised before use, so the first ids are E1, N1 and I1. They are not reset
    // between clicks: a second send in the same test goes on with the next number.
    std::atomic<int> entregas = 0, notas = 0, itens = 0;
    // Receives the running number of the item request, counted from 1 over both invoices, so a
    // test can refuse one particular item.
    std::function<QByteArray(int)> itemReply
        = [](int n) { return R"({"success":true,"data":"I)" + QByteArray::number(n) + "\"}"; };
    QByteArray cancelReply = R"({"success":true})";
};

// Follows one complete send: first the ids written back, then the bodies in the order trip,
// delivery, invoice, item, and at last the screen and the log.
TEST_F(Viagens, EnviaSendsTripDeliveriesInvoicesAndItemsAndKeepsEveryId)
{
    form->btn_EnviaClick();
    // Deliveries in descending loading order: 601 gets E1, 600 gets E2.
    EXPECT_EQ(ids(), u"VF1 E2,E1 N1,N2 I1,I2,I3"_s) << lines().join(u'\n').toStdString();

    const Json trip = Json::parse(sent("POST", "/viagens")[0].body.toStdString());
    // Json is ordered_json, which keeps the keys as they stood in the body. That makes this a
    // check of the order of the fields as well as of their names; a plain nlohmann::json would
    // sort them.
    QStringList keys;
    for (const auto &[k, v] : trip.items())
        keys << QString::fromStdString(k);
    EXPECT_EQ(keys.join(u','),
        u"identificador,estimativaInicio,estimativaFim,temperaturaMinima,temperaturaMaxima,produto,"
        u"observacoes,tipo,pesoBrutoTotal,pesoLiquidoTotal,valor,numeroOrdemCarregamento,"
        u"kmEstimado,quantidadeCaixas,possuiOrdemEspecial,divisaoEmpresarial,computarIndicador,"
        u"origemId,destinoId,tabelaFreteId,motoristaId,embarcadorId,unidadeId,cooperativaId,"
        u"transportadoraId,veiculoId,viagemPlanejadaId,projetoId"_s);
    // Numbers travel as strings with a decimal point and without padding: the sum is "14.5", not
    // "14.50".
    EXPECT_EQ(trip["pesoBrutoTotal"], "14.5");
    EXPECT_EQ(trip["valor"], "170.25");
    EXPECT_EQ(trip["kmEstimado"], "120.5");
    EXPECT_EQ(trip["embarcadorId"], "55");
    EXPECT_EQ(trip["unidadeId"], "66");
    EXPECT_EQ(trip["transportadoraId"], "PR4");
    EXPECT_EQ(trip["veiculoId"], "VE1");
    // The server's clock as local wall-clock time marked "Z", one day apart.
    const QRegularExpression iso(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"_s);
    const QString inicio = QString::fromStdString(trip["estimativaInicio"]);
    const QString fim = QString::fromStdString(trip["estimativaFim"]);
    EXPECT_TRUE(iso.match(inicio).hasMatch()) << inicio.toStdString();
    EXPECT_TRUE(iso.match(fim).hasMatch()) << fim.toStdString();
    // The format has no place for the trailing "Z", so it is cut off before parsing. Both times
    // lose the same mark, which leaves their distance unchanged.
    const auto lido = [](const QString &t) {
        return QDateTime::fromString(t.chopped(1), u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    };
    // One day is 86400 seconds. The margin of 60 allows for the start and the end being taken at
    // slightly different moments.
    EXPECT_NEAR(lido(inicio).secsTo(lido(fim)), 24 * 3600, 60);

    // Index 0 is order 601, the first in descending loading order, hence "sequencia" 1 with the
    // weights 4 and 3.5 of note 701. pontoReferenciaId is the customer's id 2020, and city and
    // state are joined as "Cuiabá/MT".
    EXPECT_EQ(sent("POST", "/viagens/VF1/entregas")[0].body,
        R"({"sequencia":"1","quantidadeEstimadaNotasFiscais":"1","latitude":"-15.6","longitude":"-56.1","dataEstimadaInicioEntrega":null,"dataEstimadaFimEntrega":null,"pesoBruto":"4","pesoLiquido":"3.5","cubagem":0,"tipoCliente":"Varejo","cidade":"Cuiabá/MT","bairro":"Centro","pontoReferenciaId":"2020","agendamentoDataHora":null})");
    // Each invoice goes to its own order's delivery, with the CT-e keys only when it has one.
    const auto comCte = sent("POST", "/viagens/VF1/entregas/E2/notas");
    // ASSERT and not EXPECT, because the next line reads element 0, which must exist.
    ASSERT_EQ(comCte.size(), 1);
    const Json n800 = Json::parse(comCte[0].body.toStdString());
    EXPECT_EQ(n800["numeroCte"], "55");
    // The CT-e row was inserted without an amount, and the key is still sent, as "0". A missing
    // amount is thus told apart from a missing CT-e, where the key itself is absent.
    EXPECT_EQ(n800["valorCte"], "0");
    EXPECT_EQ(n800["pesoBruto"], "10.5");
    EXPECT_EQ(n800["valor"], "150.25");
    // Despite its name the field carries the delivery's id, E2, and not the order's number 600.
    EXPECT_EQ(n800["numeroPedido"], "E2");
    // The stored 08:00 is sent as 08:00 with a "Z" added, without a shift by the time zone.
    EXPECT_EQ(n800["dataEmissaoCte"], "2026-03-01T08:00:00.000Z");
    const auto semCte = sent("POST", "/viagens/VF1/entregas/E1/notas");
    ASSERT_EQ(semCte.size(), 1);
    EXPECT_FALSE(Json::parse(semCte[0].body.toStdString()).contains("numeroCte"));
    EXPECT_FALSE(Json::parse(semCte[0].body.toStdString()).contains("valorCte"));
    // The first item is 810, with quantidade 2.5 and quantidade_volumes 1. The field "quantidade"
    // carries the volumes, 1, while both weights carry 2.5.
    EXPECT_EQ(sent("POST", "/viagens/VF1/entregas/E2/notas/N1/itens")[0].body,
        R"({"sequencia":"1","referenciaItem":"5","descricaoItem":"Picanha","unidade":"KG","valorUnitario":"45.9","quantidade":"1","pesoBruto":"2.5","pesoLiquido":"2.5","prioridade":"1","validoAte":null,"dataFabricacao":null,"produtoId":"P5"})");
    EXPECT_EQ(sent("POST", "/viagens/VF1/entregas/E1/notas/N2/itens").size(), 1);
    EXPECT_EQ(lines().last(), u"Notas Fiscal Concluída"_s);
    // The log rows keep requests and answers, so this goes through them to see that neither the
    // credential nor the access token has been written there.
    for (const auto &r : logRows())
        EXPECT_FALSE(r.envio.contains(u"s3nh@Secreta"_s) || r.retorno.contains(u"tk-0123456789"_s));
}

TEST_F(Viagens, ASecondSendSendsNothingAlreadyIntegrated)
{
    form->btn_EnviaClick();
    // Requests and screen lines of the first send are dropped, so the checks below see the second
    // click alone.
    peer.clearRequests();
    form->memoRetorno->clear();
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("POST").isEmpty());
    EXPECT_TRUE(lines().contains(u"Viagem já está integrado com Ravex"_s));
    EXPECT_TRUE(lines().contains(u"Item Nota Fiscal: 810 já está integrado com Ravex"_s));
}

// The trip's id holds a slash. In an address it must be sent as %2F, since a bare slash would
// start a new path segment, while the database keeps it as "VF/9".
TEST_F(Viagens, WhatALookUpFindsIsKeptAndNotSentAgain)
{
    peer.route("GET", "/viagens/identificador/500",
        respostaJson(200, R"({"success":true,"data":{"id":"VF/9"}})"));
    peer.route("GET", "/viagens/VF%2F9/entregas/2020",
        respostaJson(200, R"({"success":true,"data":{"id":"E7"}})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("POST", "/viagens").isEmpty());
    EXPECT_TRUE(sent("POST", "/viagens/VF%2F9/entregas").isEmpty());
    // Two look-ups to one address: each of the two orders asks for its delivery, though they share
    // the customer and get the same answer.
    EXPECT_EQ(sent("GET", "/viagens/VF%2F9/entregas/2020").size(), 2);
    // The invoices go to the found ids, encoded in the address.
    EXPECT_EQ(sent("POST", "/viagens/VF%2F9/entregas/E7/notas").size(), 2);
    // Both orders keep E7. The comparison stops after the deliveries; the invoice and item ids are
    // not part of this check.
    EXPECT_TRUE(ids().startsWith(u"VF/9 E7,E7"_s)) << ids().toStdString();
}

// A look-up counts as found only when "data" is an object with a plain "id" directly inside it.
// The cases place an id everywhere else a looser search might pick it up.
TEST_F(Viagens, ALookUpKeepsOnlyTheIdOfItsData)
{
    struct Case {
        const char *label;
        QByteArray answer;
        QString trip; // the trip's id after the send
    };
    // VF1 is what the fake answers to a POST. A case that expects it therefore says that the
    // look-up's id was rejected and the trip was sent; VF7 can come from the look-up alone.
    const Case cases[] = {
        { "data.id", R"({"success":true,"data":{"id":"VF7"}})", u"VF7"_s },
        { "an id beside data", R"({"success":true,"id":"X1","data":{"codigo":"V"}})", u"VF1"_s },
        { "an id before data", R"({"success":true,"erros":[{"id":"X2"}],"data":{}})", u"VF1"_s },
        { "an id deeper in data", R"({"success":true,"data":{"motorista":{"id":"M9"}}})",
            u"VF1"_s },
        { "data itself", R"({"success":true,"data":"VF5"})", u"VF1"_s },
        { "an object as id", R"({"success":true,"data":{"id":{"v":"1"}}})", u"VF1"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // With the trip and delivery ids cleared, the next click starts at the look-up again
        // instead of reporting the trip as already integrated.
        host->exec(u"UPDATE velka_ven.romaneio SET id_viagem_monitoramento = NULL"_s);
        host->exec(u"UPDATE velka_ven.pedido SET id_entrega_monitoramento = NULL"_s);
        peer.route("GET", "/viagens/identificador/500", respostaJson(200, c.answer));
        peer.clearRequests();
        form->btn_EnviaClick();
        // Takes the first group of ids(), the trip. The rest differs from case to case: for VF7
        // the fallback has no deliveries and answers 404, and invoices sent in earlier rounds keep
        // their ids.
        EXPECT_EQ(ids().section(u' ', 0, 0), c.trip);
        // A trip found is not sent again; one whose id was not found is.
        EXPECT_EQ(sent("POST", "/viagens").size(), c.trip == u"VF1"_s ? 1 : 0);
    }
}

// The second item request is 811, still in invoice 800. Items before it keep their ids, and the
// flow ends there: 812 and the whole of invoice 801 stay unsent.
TEST_F(Viagens, AFailedItemIsReportedAsAFailureAndNothingAfterItSaysOtherwise)
{
    itemReply = [](int n) {
        // The refusal comes with HTTP 200, so it is the "success" field that makes it a failure
        // here, not the status.
        return n == 2 ? QByteArray(R"({"success":false,"message":"produto"})")
                      : R"({"success":true,"data":"I)" + QByteArray::number(n) + "\"}";
    };
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(u"{\"success\":false,\"message\":\"produto\"}"_s));
    EXPECT_FALSE(lines().contains(u"Notas Fiscal Concluída"_s));
    // Delivery E1 already exists at this point, yet its invoice must not go out once an item of
    // the invoice before has failed.
    EXPECT_TRUE(sent("POST", "/viagens/VF1/entregas/E1/notas").isEmpty());
    // Trip, both deliveries, the first invoice and item 810 were stored before the refusal and are
    // not rolled back.
    EXPECT_EQ(ids(), u"VF1 E2,E1 N1,- I1,-,-"_s);
}

TEST_F(Viagens, AFailedInvoiceIsReportedAsAFailure)
{
    // A route with an exact address takes the place of the fallback for that address, so the
    // invoice of order 600 fails while the steps before it work as usual.
    peer.route("POST", "/viagens/VF1/entregas/E2/notas", respostaJson(500, R"({"success":false})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(
        u"Atenção! Falha no Envio de Notas Fiscais - {\"success\":false}, verique no console de integração"_s));
    EXPECT_FALSE(lines().contains(u"Notas Fiscal Concluída"_s));
    EXPECT_FALSE(lines().contains(u"Nota Fiscal enviada com sucesso"_s));
}

// Two cancellations in a row on the same trip, first refused and then confirmed. The first must
// leave everything in place, or the second would have no trip id to put into its address.
TEST_F(Viagens, CancelaClearsEveryIdOnlyWhenThePlatformConfirms)
{
    form->btn_EnviaClick();
    ASSERT_EQ(ids(), u"VF1 E2,E1 N1,N2 I1,I2,I3"_s);

    cancelReply = R"({"success":false,"message":"em rota"})";
    // The confirmation opens inside the click, so its answer has to be queued first. One answer is
    // queued for each click.
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_EQ(ids(), u"VF1 E2,E1 N1,N2 I1,I2,I3"_s);
    EXPECT_EQ(colourOf(u"{\"success\":false,\"message\":\"em rota\"}"_s),
        TF_IntegracaoMonitoramentoViagens::clVermelho());
    // The status was 200, and the row is still pending with "Falha", because the body said no.
    EXPECT_EQ(logRows().last().situacao, u"Integração Pendente (Falha)"_s);

    cancelReply = R"({"success":true})";
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    // Two cancellations have been recorded by now, and last() picks the confirmed one.
    EXPECT_EQ(sent("PUT", "/viagens/VF1/cancelar").last().body, R"({"motivoId":20020})");
    // Confirmation clears trip, deliveries, invoices and items together, so the load list can be
    // sent anew from the start.
    EXPECT_EQ(ids(), u"- -,- -,- -,-,-"_s);
    EXPECT_EQ(logRows().last().identificador, u"Cancelamento Viagem Faturada Concluído INCLUSÃO"_s);
}

// A cancellation that got no answer keeps every id and writes its own pending row, and only
// that one: the button adds no row nor line of its own.
TEST_F(Viagens, ACancellationWithoutAnswerWritesItsOwnRowOnly)
{
    form->btn_EnviaClick();
    ASSERT_EQ(ids(), u"VF1 E2,E1 N1,N2 I1,I2,I3"_s);
    // The answer takes 600 ms against a limit of 200 ms, so the form gives up first. That the late
    // answer says success must not matter: without having received it the ids stay.
    peer.route("PUT", "/viagens/VF1/cancelar", [](const fake::RecordedRequest &) {
        QThread::msleep(600);
        return respostaJson(200, R"({"success":true})");
    });
    // Lowered after the send above, which keeps the limit it had and cannot be cut short by this
    // one.
    form->tempoLimiteMs = 200;
    // The send has already written log rows, so the cancellation is measured as the difference to
    // this count.
    const auto antes = logRows().size();
    form->memoRetorno->clear();
    script.answer(ui::Button::Yes);
    form->btnCancelaClick();
    EXPECT_EQ(ids(), u"VF1 E2,E1 N1,N2 I1,I2,I3"_s);
    EXPECT_TRUE(
        lines().join(u'\n').contains(u"Atenção! Falha no Cancelamento da Viagem Faturada - "_s));
    // Compares whole lines: the transport's text may be part of the failure line, but must not
    // stand as a line by itself.
    EXPECT_FALSE(lines().contains(u"Operation aborted"_s));
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), antes + 1);
    EXPECT_EQ(rows.last().situacao, u"Integração Pendente (Falha)"_s);
    EXPECT_TRUE(rows.last().identificador.startsWith(u"Cancelamento Viagem Faturada Pendente"_s));
}

TEST_F(Viagens, ALoadListThatIsNoInvoicedTripSendsNothing)
{
    // With transbordo_carga set, the load list is turned away before the first look-up, so there
    // is not even a GET.
    host->exec(u"UPDATE velka_ven.romaneio SET transbordo_carga = 1"_s);
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("GET").isEmpty());
    EXPECT_TRUE(lines().contains(u"Atenção, romaneio sem viagem faturada para integrar"_s));
}

} // namespace

namespace {

// Covers two ways for the trip to fail: an answer with an error status, then a connection that
// breaks off in the middle of the answer.
TEST_F(Viagens, AFailedTripSendIsShownAndLoggedAndStopsTheFlow)
{
    peer.route("POST", "/viagens", respostaJson(503, R"({"success":false})"));
    form->btn_EnviaClick();
    EXPECT_EQ(colourOf(u"{\"success\":false}"_s), TF_IntegracaoMonitoramentoViagens::clVermelho());
    // The delivery look-up would be the next request, so its absence shows that the flow stopped
    // at the trip.
    EXPECT_TRUE(sent("GET", "/viagens/VF1/entregas/2020").isEmpty());
    EXPECT_EQ(ids(), u"- -,- -,- -,-,-"_s);
    const auto row = logRows().last();
    EXPECT_EQ(row.recurso, u"enviarViagemFaturada"_s);
    EXPECT_EQ(row.identificador, u"Envio de Viagem Faturada Pendente INCLUSÃO"_s);
    // A 503 is logged as "Servidor", apart from the "Falha" written when an answer with status 200
    // carries a refusal.
    EXPECT_EQ(row.situacao, u"Integração Pendente (Servidor)"_s);
    EXPECT_TRUE(row.envio.contains(u"\"identificador\":\"500\""_s));

    // No answer at all: the failure line names the transport's reason.
    peer.route("POST", "/viagens", [](const fake::RecordedRequest &) {
        // The header promises 100 bytes, one is sent and the connection is closed. The client sees
        // a broken transfer, although the status line said 200.
        fake::Reply r(200, { { "Content-Length", "100" } }, "{");
        r.close = true;
        return r;
    });
    form->memoRetorno->clear();
    form->btn_EnviaClick();
    // The reason at the end of the line is the transport's wording, so only the start of the line
    // is compared.
    bool falha = false;
    for (const QString &l : lines())
        falha = falha || l.startsWith(u"Atenção! Falha no Envio de Viagem Faturada - "_s);
    EXPECT_TRUE(falha) << lines().join(u'\n').toStdString();
    EXPECT_EQ(logRows().last().situacao, u"ERRO DESCONHECIDO"_s);
}

// A trip or delivery sent without its id in the answer (null, false) keeps no id and stops the
// flow: nothing after it is sent to an id the platform never gave.
TEST_F(Viagens, ASendAnsweredWithoutItsIdKeepsNothing)
{
    // caminho is the address whose answer lacks the id, linha the start of the red line, and ids
    // what the database must hold afterwards.
    struct Caso {
        QByteArray caminho, resposta;
        QString linha, ids;
    };
    const Caso casos[] = {
        { "/viagens", R"({"success":true,"data":null})",
            u"Atenção! Falha no Envio de Viagem Faturada - "_s, u"- -,- -,- -,-,-"_s },
        { "/viagens/VF1/entregas", R"({"success":true,"data":false})",
            u"Atenção! Falha no Envio de Entrega - "_s, u"VF1 -,- -,- -,-,-"_s },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        // Clearing the trip is enough: neither case gets as far as storing a delivery id.
        host->exec(u"UPDATE velka_ven.romaneio SET id_viagem_monitoramento = NULL"_s);
        peer.clearRequests();
        form->memoRetorno->clear();
        // The good trip answer has to be set before the case's own route. In the first case both
        // have the same address and the later call wins; in the second this one undoes the first
        // case's answer.
        peer.route("POST", "/viagens", respostaJson(200, R"({"success":true,"data":"VF1"})"));
        peer.route("POST", c.caminho, respostaJson(200, c.resposta));
        form->btn_EnviaClick();
        EXPECT_EQ(ids(), c.ids);
        EXPECT_TRUE(linhaVermelha(c.linha)) << lines().join(u'\n').toStdString();
        EXPECT_TRUE(sent("POST", "/viagens/VF1/entregas/E1/notas").isEmpty());
        EXPECT_NE(logRows().last().situacao, u"Integração Concluida"_s);
    }
}

// Order 601 goes first and is refused. Order 600 is then not sent, and must not be listed as
// integrated either, since it holds no id.
TEST_F(Viagens, ARefusedDeliveryEndsTheFlowWithoutCallingTheOthersIntegrated)
{
    peer.route("POST", "/viagens/VF1/entregas",
        respostaJson(200, R"({"success":false,"message":"ponto"})"));
    form->btn_EnviaClick();
    EXPECT_TRUE(lines().contains(u"{\"success\":false,\"message\":\"ponto\"}"_s));
    EXPECT_FALSE(lines().contains(u"Entrega do pedido: 600 já está integrado com Ravex"_s));
    EXPECT_TRUE(sent("POST", "/viagens/VF1/entregas/E1/notas").isEmpty());
}

TEST_F(Viagens, AResourceTheRegistryLacksSendsNothing)
{
    // The resource is missing from the registry while its look-up is still there, so GETs may go
    // out. What is ruled out is any POST besides the login, which sent() skips.
    host->exec(
        u"DELETE FROM velka_mat.integracao_recurso WHERE nome_recurso = 'enviarViagemFaturada'"_s);
    form->btn_EnviaClick();
    EXPECT_TRUE(sent("POST").isEmpty());
    EXPECT_TRUE(
        lines().contains(u"Atenção, recurso login não parametrizado no Console de Integração"_s));
}

} // namespace

// Ravex orders: what an order refers to goes first, then the order and its items, then the mark.
#include "tests/monitoring/integracao/MonitoringFixture.h"

#include <QThread>

#include <nlohmann/json.hpp>

using namespace monitoringtest;
using Json = nlohmann::ordered_json;

namespace {

// Parses a recorded body; it throws if the request had none, so it is meant for the POSTs.
Json body(const fake::RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// Fixture with order 101 for customer 7 and two items of different products, none of which has a
// platform id yet. A click therefore goes through the whole chain.
class Pedidos : public MonitoringTest {
protected:
    void SetUp() override
    {
        MonitoringTest::SetUp();
        SetUpRoutes();
        seed();
    }
    // The platform answering every request with success.
    void SetUpRoutes()
    {
        peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
        peer.route("POST", "/grupos", respostaJson(200, R"({"success":true,"data":"G1"})"));
        peer.route("GET", "/estados/Brasil/SP",
            respostaJson(200, R"({"success":true,"data":{"id":"UF9"}})"));
        // UF9 comes from the state's answer above, and the city's name is percent-encoded as
        // UTF-8. If either were built wrongly, the request would miss this route.
        peer.route("GET", "/cidades/UF9/S%C3%A3o%20Paulo",
            respostaJson(200, R"({"success":true,"data":{"id":"C33"}})"));
        // Success with null data means that the point is unknown, so the run goes on to send it.
        peer.route("GET", "/pontos/codigo/7", respostaJson(200, R"({"success":true,"data":null})"));
        // The id is made of digits, unlike the others, because the customer's column is not a text
        // column.
        peer.route("POST", "/pontos", respostaJson(200, R"({"success":true,"data":"7001"})"));
        peer.route("POST", "/produtos", respostaJson(200, R"({"success":true,"data":"PRD1"})"));
        peer.route("POST", "/pedidos", respostaJson(200, R"({"success":true,"data":"PED101"})"));
        peer.route(
            "POST", "/pedidos/PED101/itens", respostaJson(200, R"({"success":true,"data":"IT"})"));
    }
    void seed()
    {
        parametros(u"X"_s, 1, u"id_empresa_ravex='55'"_s);
        api(1, peer.url());
        // Names after a colon are filled in during the run: estadoId by the state's id and
        // id_pedido by the id the order has just received. That fixes the order of these calls.
        recurso(1, u"enviarGrupoReferencia"_s, u"grupos"_s);
        recurso(1, u"obterEstado"_s, u"estados/:pais/:sigla"_s);
        recurso(1, u"obterCidade"_s, u"cidades/:estadoId/:nome"_s);
        recurso(1, u"validarPontoReferencia"_s, u"pontos/codigo/"_s);
        recurso(1, u"enviarPontoReferencia"_s, u"pontos"_s);
        recurso(1, u"enviarProdutos"_s, u"produtos"_s);
        recurso(1, u"enviarPedido"_s, u"pedidos"_s);
        recurso(1, u"enviarItensPedido"_s, u"pedidos/:id_pedido/itens"_s);
        host->exec(u"INSERT INTO velka_fin.tipo_cliente (sequencial_tipo_cliente, descricao) "
                   u"VALUES (1, 'Varejo')"_s);
        // The postal code is written with a dot and a dash, and street and number are in separate
        // columns, to show how the form puts them together: "01234567" and "Rua A, 10".
        host->exec(u"INSERT INTO velka_fin.cliente (codigo_cliente, sequencial_tipo_cliente, cgc, "
                   u"razao_social, endereco, numero, cep, uf, cidade, latitude, longitude) VALUES "
                   u"(7, 1, '12345678000199', 'Açougue Bom', 'Rua A', '10', '01.234-567', 'SP', "
                   u"'São Paulo', -23.5, -46.625)"_s);
        // The products differ in peso_medio_estoque. Without it the net weight 1.0 counts per
        // unit, with it the average 2.0 does.
        host->exec(u"INSERT INTO velka_ven.produto (codigo_produto, descricao, "
                   u"unidade_medida_indea, tipo_unidade_medida, peso_bruto, peso_liquido, "
                   u"peso_medio_estoque) VALUES (1, 'Picanha', 'KG', 'U', 1.2, 1.0, NULL), "
                   u"(2, 'Alcatra', 'KG', 'U', 1.2, 1.0, 2.0)"_s);
        host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, "
                   u"codigo_cliente, data_emissao, data_entrega, observacao) VALUES "
                   u"(101, 1, 7, '2026-12-14 08:00:00', '2026-12-16 14:30:00', 'Portão 2')"_s);
        host->exec(u"INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, "
                   u"codigo_produto, quantidade, valor_unitario) VALUES "
                   u"(101, 1, 1, 10, 2.5), (101, 2, 2, 3, 2.5)"_s);
        // The rows under key 1 are the selection of orders the form works on. Old ones are removed
        // first so that order 101 is the only one.
        host->exec(u"DELETE FROM velka.clausula_in WHERE chave = 1"_s);
        host->exec(u"INSERT INTO velka.clausula_in (chave, numero) VALUES (1, 101)"_s);
        // Shown last, because the form reads the parameters at this moment and keeps them.
        form->show();
    }
    // Gives method and address of each request in order, the login included, so that a whole run
    // can be compared as one list.
    QList<QByteArray> paths()
    {
        QList<QByteArray> out;
        for (const auto &r : peer.requests())
            out << r.method + ' ' + r.path;
        return out;
    }
    fake::HttpPeer peer;
};

TEST_F(Pedidos, SendsWhatTheOrderRefersToThenTheOrderAndItsItems)
{
    // The company's unit is the one the form read when shown.
    host->exec(u"UPDATE velka_ven.parametros SET id_empresa_ravex = '99'"_s);
    form->btnEnviaPedidosClick();
    // The sequence follows the ids: group and city are needed by the reference point, the point by
    // the order, and products and order by the items. There are two product requests and two item
    // requests, one per row.
    EXPECT_EQ(paths(),
        (QList<QByteArray> { "POST /login", "POST /grupos", "GET /estados/Brasil/SP",
            "GET /cidades/UF9/S%C3%A3o%20Paulo", "GET /pontos/codigo/7", "POST /pontos",
            "POST /produtos", "POST /produtos", "POST /pedidos", "POST /pedidos/PED101/itens",
            "POST /pedidos/PED101/itens" }));
    // The indexes below are positions in the list just compared, counted from 0 at the login.
    const auto reqs = peer.requests();
    EXPECT_EQ(body(reqs[1]).dump(), R"({"nome":"Varejo"})");
    const Json ponto = body(reqs[5]);
    // C33 and G1 are ids answered earlier in this run.
    EXPECT_EQ(ponto["cidadeId"], "C33");
    EXPECT_EQ(ponto["grupoReferenciaId"], "G1");
    EXPECT_EQ(ponto["latitude"], "-23.5");
    EXPECT_EQ(ponto["longitude"], "-46.625");
    EXPECT_EQ(ponto["cep"], "01234567");
    EXPECT_EQ(ponto["endereco"], "Rua A, 10");
    EXPECT_EQ(body(reqs[6]).dump(),
        R"({"codigo":"1","descricao":"Picanha","unidade":"KG","pesoLiquido":"1","pesoBruto":"1.2"})");
    // The weight is the sum over the items: 10 × 1.0 for the first, whose product has no average,
    // and 3 × 2.0 for the second, giving 16.00.
    const Json pedido = body(reqs[8]);
    EXPECT_EQ(pedido["numero"], "101");
    // One weight goes as gross and as net: the products' packaging is not added.
    EXPECT_EQ(pedido["pesoLiquido"], "16.00");
    EXPECT_EQ(pedido["pesoBruto"], "16.00");
    // The value is weight times price and not quantity times price: 10 × 2.5 + 6 × 2.5 = 40. By
    // quantity it would be 32.50.
    EXPECT_EQ(pedido["valorPedido"], "40.00");
    EXPECT_EQ(pedido["unidadeId"], "55");
    EXPECT_EQ(pedido["pontoReferenciaId"], "7001");
    EXPECT_EQ(pedido["observacoes"], "Portão 2");
    // Dates are the local wall-clock time marked "Z", as the platform has always read them.
    EXPECT_EQ(pedido["estimativaEntrega"], "2026-12-16T14:30:00.000Z");
    EXPECT_EQ(pedido["dataPedido"], "2026-12-14T08:00:00.000Z");
    // Each item with its own weights.
    EXPECT_EQ(body(reqs[9]).dump(),
        R"({"quantidade":"10","valorUnitario":"2.5","produtoId":"PRD1","pesoBruto":"10.00","pesoLiquido":"10.00"})");
    // Three pieces with an average of 2.0 weigh 6.00, in place of the 3.00 that the net weight
    // would give.
    EXPECT_EQ(body(reqs[10])["pesoLiquido"], "6.00");
    EXPECT_EQ(body(reqs[10])["pesoBruto"], "6.00");

    EXPECT_EQ(scalar(u"SELECT id_integracao_ravex || '|' || id_uf_ravex || '|' || id_cidade_ravex "
                     u"FROM velka_fin.cliente"_s),
        u"7001|UF9|C33"_s);
    EXPECT_EQ(scalar(u"SELECT id_integracao_ravex FROM velka_fin.tipo_cliente"_s), u"G1"_s);
    EXPECT_EQ(scalar(u"SELECT string_agg(id_integracao_ravex, ',') FROM velka_ven.item_pedido"_s),
        u"IT,IT"_s);
    // Four columns joined without a separator: order 101, situacao_pedido F, situacao_integracao E
    // and file name API.
    EXPECT_EQ(scalar(u"SELECT sequencial_pedido || situacao_pedido || situacao_integracao || "
                     u"nome_arquivo FROM velka_ven.pedido_integracao"_s),
        u"101FEAPI"_s);
    EXPECT_TRUE(lines().contains(u"Pedido 101 integrado com sucesso..."_s));
    EXPECT_EQ(lines().last(), QString(36, u'.'));
}

TEST_F(Pedidos, AnOrderWhoseIdsAreAllKnownOnlyGetsItsMark)
{
    // With an id on each record the run has nothing left to send, and what remains is the local
    // mark.
    host->exec(u"UPDATE velka_fin.tipo_cliente SET id_integracao_ravex = 'G1'"_s);
    host->exec(u"UPDATE velka_fin.cliente SET id_integracao_ravex = 7001, id_cidade_ravex = 'C'"_s);
    host->exec(u"UPDATE velka_ven.produto SET id_integracao_ravex = 'PRD1'"_s);
    host->exec(u"UPDATE velka_ven.pedido SET id_integracao_ravex = 'PED101'"_s);
    host->exec(u"UPDATE velka_ven.item_pedido SET id_integracao_ravex = 'IT'"_s);
    // A mark already exists, in state G, so the run has to change this row to E.
    host->exec(u"INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, "
               u"situacao_pedido, situacao_integracao) VALUES (5, 101, 'F', 'G')"_s);
    form->btnEnviaPedidosClick();
    // The form logs in even when no other request follows.
    EXPECT_EQ(paths(), QList<QByteArray> { "POST /login" });
    // The first line is left out, as it belongs to the authentication; the rest must match
    // exactly, in number and order.
    EXPECT_EQ(lines().mid(1),
        QStringList({ u"Integrando Pedido 101..."_s, u"Cidade e Estado já parametrizados..."_s,
            u"Pedido 101 integrado com sucesso..."_s, QString(36, u'.') }));
    EXPECT_EQ(scalar(u"SELECT situacao_integracao FROM velka_ven.pedido_integracao"_s), u"E"_s);
}

TEST_F(Pedidos, AKnownReferencePointIsStoredAndNotSentAgain)
{
    // The same call as in the default answers, but with data.id filled: the point exists, and 7002
    // is stored in place of an id from a POST.
    peer.route(
        "GET", "/pontos/codigo/7", respostaJson(200, R"({"success":true,"data":{"id":"7002"}})"));
    form->btnEnviaPedidosClick();
    EXPECT_FALSE(paths().contains("POST /pontos"));
    EXPECT_EQ(scalar(u"SELECT id_integracao_ravex FROM velka_fin.cliente"_s), u"7002"_s);
}

TEST_F(Pedidos, AFailedOrderStopsTheRunAndKeepsWhatWasStored)
{
    peer.route("POST", "/pedidos", respostaJson(500, R"({"success":false,"error":"x"})"));
    form->btnEnviaPedidosClick();
    EXPECT_TRUE(lines().contains(
        u"Atenção! Falha no Envio do Pedido - {\"success\":false,\"error\":\"x\"}, verique no "
        u"console de integração"_s));
    // Group, point and products were done before the order failed. Their ids remain, so a new run
    // can begin at the order.
    EXPECT_EQ(scalar(u"SELECT min(id_integracao_ravex) FROM velka_ven.produto"_s), u"PRD1"_s);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"0"_s);
    EXPECT_FALSE(paths().contains("POST /pedidos/PED101/itens"));
}

TEST_F(Pedidos, AStateLookUpWithoutAnswerIsAFailureNotAStateUnknown)
{
    // The answer comes after 600 ms and the form waits 200, so the state is neither found nor
    // denied. Reporting it as not found would point the user to the customer's data instead of the
    // connection.
    peer.route("GET", "/estados/Brasil/SP", [](const fake::RecordedRequest &) {
        QThread::msleep(600);
        return respostaJson(200, "{}");
    });
    form->tempoLimiteMs = 200;
    form->btnEnviaPedidosClick();
    EXPECT_FALSE(lines().contains(u"Estado não encontrada"_s));
    EXPECT_TRUE(lines().join(u'\n').contains(u"Atenção! Falha no ObterEstado - "_s));
    EXPECT_TRUE(form->vErro);
}

TEST_F(Pedidos, NoSelectedOrderSendsNothingAfterTheLogin)
{
    // An empty selection is no error: the run ends after the login without a failure line.
    host->exec(u"DELETE FROM velka.clausula_in WHERE chave = 1"_s);
    form->btnEnviaPedidosClick();
    EXPECT_EQ(paths(), QList<QByteArray> { "POST /login" });
    EXPECT_EQ(lines(), QStringList { u"Executando Autenticação"_s });
}

} // namespace

namespace {

// Each resource of the order run failing in turn: the red line names it, the status goes to the
// failure marks, and what was stored before stays.
struct Falha {
    const char *label;
    QByteArray method, path;
    const char16_t *linha; // start of the red line; nullptr: no red line of its own
};
const Falha kFalhas[] = {
    { "reference group", "POST", "/grupos", u"Atenção! Falha no Envio do Grupo de Referência - " },
    { "reference point look-up", "GET", "/pontos/codigo/7",
        u"Atenção! Falha na Validação do Ponto de Referência - " },
    { "reference point", "POST", "/pontos", u"Atenção! Falha no Envio do Ponto de Referência - " },
    { "product", "POST", "/produtos", u"Atenção! Falha no Envio do Produto - " },
    { "order", "POST", "/pedidos", u"Atenção! Falha no Envio do Pedido - " },
};

class PedidosFalhas : public Pedidos { };

TEST_F(PedidosFalhas, EachResourceShowsItsFailure)
{
    for (const auto &c : kFalhas) {
        // 0 stands for no answer at all; the others are HTTP statuses. With five resources this
        // makes thirty runs on the same database.
        for (int status : { 0, 400, 401, 403, 404, 500 }) {
            SCOPED_TRACE(std::string(c.label) + " " + std::to_string(status));
            // The ids are cleared so that the run reaches the resource under test again. The
            // customer's state and city ids are left, so once stored they are not asked for again.
            host->exec(u"UPDATE velka_fin.tipo_cliente SET id_integracao_ravex = NULL"_s);
            host->exec(u"UPDATE velka_fin.cliente SET id_integracao_ravex = NULL"_s);
            host->exec(u"UPDATE velka_ven.produto SET id_integracao_ravex = NULL"_s);
            host->exec(u"UPDATE velka_ven.pedido SET id_integracao_ravex = NULL"_s);
            host->exec(u"UPDATE velka_ven.item_pedido SET id_integracao_ravex = NULL"_s);
            // Needed because a refused reference group lets the run reach its end and mark the
            // order, which would upset the count in later rounds.
            host->exec(u"DELETE FROM velka_ven.pedido_integracao"_s);
            // Sets the good answers again, which also removes the failure the round before had put
            // on one of the routes. It has to come before this round's own route.
            SetUpRoutes();
            if (status == 0) {
                // The wait is cut to 200 ms and the answer delayed to 500, so the request ends
                // without a status.
                form->tempoLimiteMs = 200;
                peer.route(c.method, c.path, [](const fake::RecordedRequest &) {
                    QThread::msleep(500);
                    return respostaJson(200, "{}");
                });
            } else {
                // The short limit of the round before would remain in force otherwise, and could
                // turn a normal answer into a missing one.
                form->tempoLimiteMs = 1500;
                peer.route(c.method, c.path, respostaJson(status, R"({"success":false})"));
            }
            form->memoRetorno->clear();
            form->btnEnviaPedidosClick();
            const QString all = form->memoRetorno->toPlainText();
            const bool grupo = QByteArray(c.path) == "/grupos";
            if (grupo && status != 0) {
                // The platform's no to a reference group lets the run go on without the id.
                EXPECT_FALSE(all.contains(QString::fromUtf16(c.linha)));
                // The checks below expect a failure line and no mark, which does not hold here,
                // since the run goes on. A group without any answer is not let through and is
                // checked like the others.
                continue;
            }
            EXPECT_TRUE(all.contains(QString::fromUtf16(c.linha))) << all.toStdString();
            // The form keeps the status of the step that failed; 0 is its value when no answer
            // came.
            EXPECT_EQ(form->vStatusCode, status);
            EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"0"_s);
        }
    }
}

// An answer that says success without the id (null, false, no key) stores nothing: the record
// stays unsent, the step shows its failure and the run stops before the order's mark.
TEST_F(PedidosFalhas, AnAnswerWithoutItsIdStoresNothing)
{
    struct Caso {
        QByteArray method, path, answer;
        const char16_t *linha;
    };
    // Sends carry the id as "data" itself and look-ups as "id" inside it, so the missing value
    // sits at a different depth in the two kinds. Null, false, an empty object and an absent key
    // each occur.
    const Caso casos[] = {
        { "POST", "/grupos", R"({"success":true,"data":null})",
            u"Atenção! Falha no Envio do Grupo de Referência - " },
        { "GET", "/estados/Brasil/SP", R"({"success":true,"data":{"id":false}})",
            u"Atenção! Falha no ObterEstado - " },
        { "GET", "/cidades/UF9/S%C3%A3o%20Paulo", R"({"success":true,"data":{}})",
            u"Atenção! Falha no ObterCidade - " },
        { "GET", "/pontos/codigo/7", R"({"success":true,"data":{"id":null}})",
            u"Atenção! Falha na Validação do Ponto de Referência - " },
        { "POST", "/pontos", R"({"success":true,"data":false})",
            u"Atenção! Falha no Envio do Ponto de Referência - " },
        { "POST", "/produtos", R"({"success":true,"data":null})",
            u"Atenção! Falha no Envio do Produto - " },
        { "POST", "/pedidos", R"({"success":true})", u"Atenção! Falha no Envio do Pedido - " },
        { "POST", "/pedidos/PED101/itens", R"({"success":true,"data":null})",
            u"Atenção! Falha no Envio de Itens do Pedido - " },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.path.toStdString());
        host->exec(u"UPDATE velka_fin.tipo_cliente SET id_integracao_ravex = NULL"_s);
        // State and city ids are cleared here as well, since two of the cases are about these
        // look-ups and a stored city would skip them.
        host->exec(u"UPDATE velka_fin.cliente SET id_integracao_ravex = NULL, id_uf_ravex = NULL, "
                   u"id_cidade_ravex = NULL"_s);
        host->exec(u"UPDATE velka_ven.produto SET id_integracao_ravex = NULL"_s);
        host->exec(u"UPDATE velka_ven.pedido SET id_integracao_ravex = NULL"_s);
        host->exec(u"UPDATE velka_ven.item_pedido SET id_integracao_ravex = NULL"_s);
        SetUpRoutes();
        // Set after the good answers, so that it replaces one of them and leaves the steps before
        // it working.
        peer.route(c.method, c.path, respostaJson(200, c.answer));
        form->memoRetorno->clear();
        form->btnEnviaPedidosClick();
        EXPECT_TRUE(linhaVermelha(QString::fromUtf16(c.linha)))
            << lines().join(u'\n').toStdString();
        // The write-back's refusal is the reason the line gives, not the answer that said
        // success (the item checks its id before writing it).
        if (!c.path.endsWith("/itens")) {
            EXPECT_TRUE(lines().join(u'\n').contains(QString::fromUtf16(c.linha)
                + u"A resposta do serviço não trouxe o identificador do registro enviado"_s))
                << lines().join(u'\n').toStdString();
        }
        // Looks for the texts a missing id could turn into when written as a string. Records left
        // unsent hold NULL, which IN does not match, so they do not count. The customer's column
        // is cast because the parts of a UNION need one common type.
        EXPECT_EQ(scalar(u"SELECT count(*) FROM (SELECT id_integracao_ravex AS id FROM "
                         u"velka_fin.tipo_cliente UNION ALL SELECT id_integracao_ravex::text FROM "
                         u"velka_fin.cliente UNION ALL SELECT id_uf_ravex FROM velka_fin.cliente "
                         u"UNION ALL SELECT id_cidade_ravex FROM velka_fin.cliente UNION ALL "
                         u"SELECT id_integracao_ravex FROM velka_ven.produto UNION ALL SELECT "
                         u"id_integracao_ravex FROM velka_ven.pedido UNION ALL SELECT "
                         u"id_integracao_ravex FROM velka_ven.item_pedido) ids "
                         u"WHERE id IN ('null', 'false', '')"_s),
            u"0"_s);
        // The mark is the run's last step, so its absence holds for failures at the items too,
        // when the order itself already has its id.
        EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"0"_s);
    }
}

} // namespace

// The Ravex route return: planned routes become load lists with their orders.
#include "tests/monitoring/integracao/MonitoringFixture.h"
#include "tests/support/ChildProcess.h"

using namespace monitoringtest;

namespace {

// Every run happens at this instant. A finished return stores it as the new start of the window,
// so the expected "15/12/2026 09:30:00" in the tests has to change together with it.
const QDateTime kAgora(QDate(2026, 12, 15), QTime(9, 30, 0));

// Builds one route by joining text, with no escaping, so id and plate must not hold quotes. The
// distance goes in unquoted and as given, which lets a test send "12345.6" or "1e999" as a raw
// JSON number.
QByteArray rota(const char *id, const char *placa, const char *distancia)
{
    return QByteArray(R"({"id":")") + id + R"(","distanciaAjustadaemMetros":)" + distancia
        + R"(,"veiculo":{"Placa":")" + placa + R"("}})";
}

// The envelope's own id, "lote-1", is what the log row of a finished return carries as its key;
// the ids of the routes are separate. An empty list gives "data":[].
QByteArray rotas(std::initializer_list<QByteArray> list)
{
    QByteArrayList parts(list);
    return R"({"success":true,"id":"lote-1","data":[)" + parts.join(',') + "]}";
}

// Each pair is the order number first and its sequence second, the reverse of the JSON: { 101, 7 }
// becomes {"sequencia":7,"pedido":{"numero":101}}.
QByteArray itens(std::initializer_list<std::pair<int, int>> list)
{
    QByteArrayList parts;
    for (auto [pedido, seq] : list)
        parts << QByteArray(R"({"sequencia":)") + QByteArray::number(seq)
                + R"(,"pedido":{"numero":)" + QByteArray::number(pedido) + "}}";
    return R"({"success":true,"data":[)" + parts.join(',') + "]}";
}

// Gives each test a fake Ravex that already answers the login, a configured API and a small set of
// vehicles and orders. A test then registers its route and item answers, clicks the form's button
// and checks the database, the progress lines, the log rows and the requests the peer received.
class Rotas : public MonitoringTest {
protected:
    // The base set-up comes first because the rest uses what it prepares. The form is shown last:
    // it reads the freight modality on being shown, so the parameters must already be in the
    // database by then.
    void SetUp() override
    {
        MonitoringTest::SetUp();
        peer.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
        parametros(u"X"_s, 1, u"frete_padrao='3'"_s);
        api(1, peer.url());
        // The last argument is the stored start of the window. Tests compare it afterwards:
        // unchanged means the same routes will be asked for again, moved to the fixed clock means
        // the return was completed.
        recurso(1, u"obterRotas"_s, u"rotas?"_s, u"01/12/2026 00:00:00"_s);
        recurso(1, u"obterItensRota"_s, u"rotas/:id_rota/itens"_s);
        // Both cancel paths use the same placeholder, so one value fills the route's address and
        // the orders' address alike.
        recurso(1, u"cancelarRota"_s, u"rotas/:roteiro_integracao_ravex/cancelar"_s);
        recurso(1, u"cancelarPedido"_s, u"pedidos/:roteiro_integracao_ravex/cancelar"_s);
        // Plate 'ABC 1234' is stored with a space while the routes send "ABC-1234" or "ABC1234",
        // so a match has to disregard separators. Vehicle 12 is inactive, and the return treats
        // its plate as not registered.
        host->exec(u"INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, "
                   u"ativo_inativo) VALUES (10, 'ABC 1234', 'A'), (11, 'XYZ9876', 'A'), "
                   u"(12, 'OLD0001', 'I')"_s);
        host->exec(u"INSERT INTO velka_ven.romaneio (sequencial_romaneio, codigo_empresa) "
                   u"VALUES (900, 1)"_s);
        // Orders 101 to 103 can be linked. The other three are each refused for a different
        // reason: 104 belongs to company 2, 105 is cancelled and 106 already sits on load list
        // 900.
        host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, situacao, "
                   u"sequencial_romaneio, codigo_cliente, data_emissao) "
                   u"SELECT v.p, v.e, v.s, v.r, 8, TIMESTAMP '2026-12-10 08:00:00' FROM (VALUES "
                   u"(101, 1, 'A', NULL), (102, 1, 'A', NULL), (103, 1, 'A', NULL), "
                   u"(104, 2, 'A', NULL), (105, 1, 'C', NULL), (106, 1, 'A', 900)) "
                   u"AS v(p, e, s, r)"_s);
        monitoring::definirRelogio([] { return kAgora; });
        form->show();
    }
    // The window's start as stored text, in day/month/year form. It is read from the database and
    // not from the form, so it shows what was really saved.
    QString ponteiro()
    {
        return scalar(u"SELECT ponteiro_integracao FROM velka_mat.integracao_recurso "
                      u"WHERE nome_recurso = 'obterRotas'"_s);
    }
    // Leaves out load list 900, which the set-up inserts, so 0 means that the return created none.
    int romaneiosNovos()
    {
        return scalar(u"SELECT count(*) FROM velka_ven.romaneio WHERE sequencial_romaneio <> 900"_s)
            .toInt();
    }

    fake::HttpPeer peer;
};

// Follows one route with three orders from the answer to each table it touches, then to the log
// rows and the query that was sent.
TEST_F(Rotas, WritesTheReturnTheLoadListAndTheLinks)
{
    peer.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC-1234", "12345") })));
    peer.route(
        "GET", "/rotas/R1/itens", respostaJson(200, itens({ { 101, 7 }, { 102, 8 }, { 103, 9 } })));
    // The freight modality is the one the form read when shown.
    host->exec(u"UPDATE velka_ven.parametros SET frete_padrao = '5'"_s);
    form->btnProcessaRetornoClick();

    EXPECT_EQ(scalar(u"SELECT nome_arquivo || '|' || situacao || '|' || codigo_empresa "
                     u"FROM velka_ven.retorno_roteirizador"_s),
        u"Retorno Integração RAVEX|F|1"_s);
    // Kilometres: 12345 metres; the column keeps what its scale allows.
    EXPECT_EQ(scalar(u"SELECT abs(km_final - 12.345) < 0.01 AND km_total_viagem_roteirizacao = "
                     u"km_final FROM velka_ven.romaneio WHERE sequencial_romaneio <> 900"_s),
        u"t"_s);
    // Modality 3 is the value present when the form was shown, not the 5 written just before the
    // click. Vehicle 10 was found through a plate written differently. The "11" is two columns
    // joined without a separator, both being 1. A null in any column would make the whole joined
    // text null, so this one comparison also checks that all of them are filled.
    EXPECT_EQ(scalar(u"SELECT id_integracao_ravex || '|' || codigo_veiculo || '|' "
                     u"|| codigo_modalidade_frete || '|' || "
                     u"expedido || liberado || '|' || tipo_transporte || '|' || local_expedicao || "
                     u"'|' || (id_retorno_roteirizador = (SELECT id_retorno_roteirizador FROM "
                     u"velka_ven.retorno_roteirizador)) FROM velka_ven.romaneio "
                     u"WHERE sequencial_romaneio <> 900"_s),
        u"R1|10|3|11|PR|L|true"_s);
    // Loading order is the reverse of the route's sequence and is counted from 1, not copied:
    // sequences 7, 8 and 9 become 3, 2 and 1, so the order with the highest sequence is loaded
    // first.
    EXPECT_EQ(
        scalar(
            u"SELECT string_agg(sequencial_pedido || ':' || ordem_carregamento, ',' "
            u"ORDER BY sequencial_pedido) FROM velka_ven.pedido p JOIN "
            u"velka_ven.romaneio r USING (sequencial_romaneio) WHERE r.id_integracao_ravex = 'R1'"_s),
        u"101:3,102:2,103:1"_s);
    // The return's own rows keep what Ravex sent, unlike the load list: the sequences stay 7, 8
    // and 9 and the plate keeps its hyphen.
    EXPECT_EQ(scalar(u"SELECT string_agg(sequencial_pedido || ':' || ordem_carregamento || ':' || "
                     u"placa, ',' ORDER BY sequencial_pedido) FROM "
                     u"velka_ven.retorno_roteirizador_pedido"_s),
        u"101:7:ABC-1234,102:8:ABC-1234,103:9:ABC-1234"_s);
    EXPECT_EQ(ponteiro(), u"15/12/2026 09:30:00"_s);
    EXPECT_TRUE(lines().contains(u"Roteirização id: R1 concluída..."_s));
    EXPECT_EQ(colourOf(u"Rota R1"_s), TF_IntegracaoMonitoramentoViagens::clAzul());
    const auto rows = logRows();
    // An ASSERT, because the checks below read the last row and would have nothing to read in an
    // empty list.
    ASSERT_EQ(rows.size(), 5); // login, three links, the return
    EXPECT_EQ(rows.last().recurso, u"obterRotas"_s);
    EXPECT_EQ(rows.last().identificador, u"Roteirização id: R1 concluída... INCLUSÃO"_s);
    EXPECT_EQ(rows.last().chave, u"lote-1"_s);
    // The window is local wall-clock time marked "Z", the form the platform reads.
    const auto ask = peer.requests()[1];
    // Request 0 is the login, so the route list is request 1. The stored 01/12/2026 00:00:00 must
    // go out with the same clock time, its colons encoded as %3A. A conversion to UTC would shift
    // the hour, and an offset such as "-03" must not appear either.
    EXPECT_TRUE(ask.query.startsWith("pDataInicial=2026-12-01T00%3A00%3A00.000Z&pDataFinal="))
        << ask.query.toStdString();
    EXPECT_TRUE(ask.query.endsWith(".000Z")) << ask.query.toStdString();
    EXPECT_FALSE(ask.query.contains("-03"));
}

// R1 mixes a usable order, 101, with one of another company and a cancelled one. R2 has just order
// 106, which is already on a load list. A refused order must not take the good ones of its route
// down with it.
TEST_F(Rotas, ARejectedOrderIsAFailureAndTheOthersAreLinked)
{
    peer.route("GET", "/rotas",
        respostaJson(
            200, rotas({ rota("R1", "ABC1234", "1000"), rota("R2", "XYZ 9876", "2000") })));
    peer.route(
        "GET", "/rotas/R1/itens", respostaJson(200, itens({ { 104, 1 }, { 101, 2 }, { 105, 3 } })));
    peer.route("GET", "/rotas/R2/itens", respostaJson(200, itens({ { 106, 1 } })));
    form->btnProcessaRetornoClick();

    EXPECT_EQ(scalar(u"SELECT string_agg(p.sequencial_pedido::text, ',') FROM velka_ven.pedido p "
                     u"JOIN velka_ven.romaneio r USING (sequencial_romaneio) "
                     u"WHERE r.id_integracao_ravex IS NOT NULL"_s),
        u"101"_s);
    // The route none of whose orders could be linked leaves nothing behind.
    EXPECT_EQ(romaneiosNovos(), 1);
    // One return row for two routes: R2 leaves neither a load list nor a return row.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"1"_s);
    EXPECT_TRUE(lines().contains(u"Pedido não é da empresa corrente"_s));
    EXPECT_TRUE(lines().contains(u"Pedido já está vinculado a um romaneio"_s));
    // The load list's number is generated by the run, so the expected message looks it up instead
    // of fixing it.
    EXPECT_TRUE(lines().contains(u"O Pedido 105 está cancelado e não será vinculado ao Romaneio "_s
        + scalar(
            u"SELECT sequencial_romaneio FROM velka_ven.romaneio WHERE id_integracao_ravex = 'R1'"_s)));
    // Collects the log rows marked as still to be resolved, as key and situation. The comparison
    // is sensitive to order, so the failures must appear in the order the routes and items were
    // handled.
    QStringList falhas;
    for (const auto &r : logRows())
        if (r.resolve == u"1"_s) falhas << r.chave + u':' + r.situacao;
    EXPECT_EQ(falhas,
        QStringList({ u"104:Integração Pendente (Falha)"_s, u"105:Integração Pendente (Falha)"_s,
            u"106:Integração Pendente (Falha)"_s }));
    // Rejected routes are asked for again: the window keeps its start.
    EXPECT_EQ(ponteiro(), u"01/12/2026 00:00:00"_s);
}

// Order 105 is cancelled, so the first pass can link nothing and must keep the window. Making the
// order active is the one change in the data before the second pass.
TEST_F(Rotas, ARouteWithNoOrderLinkedIsFetchedAgainByTheNextPass)
{
    peer.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC1234", "1000") })));
    peer.route("GET", "/rotas/R1/itens", respostaJson(200, itens({ { 105, 1 } })));
    form->btnProcessaRetornoClick();
    EXPECT_EQ(romaneiosNovos(), 0);
    EXPECT_EQ(ponteiro(), u"01/12/2026 00:00:00"_s);

    // Once the order can be linked, the same window brings the route in.
    host->exec(u"UPDATE velka_ven.pedido SET situacao = 'A' WHERE sequencial_pedido = 105"_s);
    // Drops the first pass's requests, so the loop below checks the window asked for by the second
    // pass alone. The loop skips the login and the items, which carry no window.
    peer.clearRequests();
    form->btnProcessaRetornoClick();
    for (const auto &r : peer.requests()) {
        if (r.path != "/rotas") continue;
        EXPECT_TRUE(r.query.startsWith("pDataInicial=2026-12-01T00%3A00%3A00.000Z"))
            << r.query.toStdString();
    }
    EXPECT_EQ(romaneiosNovos(), 1);
    EXPECT_EQ(ponteiro(), u"15/12/2026 09:30:00"_s);
}

// R1 is good, R2 carries the plate of the inactive vehicle and R3 is good again. The return must
// keep R1, stop at R2 and not reach R3.
TEST_F(Rotas, AnUnknownPlateStopsTheReturnAfterTheRoutesBeforeIt)
{
    peer.route("GET", "/rotas",
        respostaJson(200,
            rotas({ rota("R1", "ABC1234", "1000"), rota("R2", "OLD-0001", "1"),
                rota("R3", "XYZ9876", "1") })));
    peer.route("GET", "/rotas/R1/itens", respostaJson(200, itens({ { 101, 1 } })));
    peer.route("GET", "/rotas/R3/itens", respostaJson(200, itens({ { 102, 1 } })));
    form->btnProcessaRetornoClick();

    EXPECT_EQ(romaneiosNovos(), 1);
    // The order number is 0 because the refusal concerns the vehicle, not an order of the route.
    EXPECT_EQ(scalar(u"SELECT placa || '|' || descricao_inconsistencia || '|' || sequencial_pedido "
                     u"FROM velka_ven.retorno_roteirizador_inconsis"_s),
        u"OLD-0001|Veículo não cadastrado.|0"_s);
    // R3 has a valid answer waiting, so a request for its items would mean that the return went on
    // past the bad plate.
    for (const auto &r : peer.requests())
        EXPECT_NE(r.path, "/rotas/R3/itens");
    EXPECT_TRUE(
        lines().contains(u"Atenção! Veículo não cadastrado, verifique no console de integração"_s));
    EXPECT_EQ(lines().last(), u"Operation aborted"_s);
    EXPECT_EQ(colourOf(u"Operation aborted"_s), TF_IntegracaoMonitoramentoViagens::clPreto());
    // The window stays although R1 was stored. The next pass therefore receives R1 again and has
    // to recognise it as already imported.
    EXPECT_EQ(ponteiro(), u"01/12/2026 00:00:00"_s);
    EXPECT_EQ(logRows().last().recurso, u"obterRotas"_s);
    EXPECT_EQ(logRows().last().identificador, u"Atualização de Rotas Pendente INCLUSÃO"_s);

    // Once the vehicle is registered the next pass imports the rest and not R1 again.
    host->exec(
        u"UPDATE velka_fro.equipamento SET ativo_inativo = 'A' WHERE codigo_equipamento = 12"_s);
    // R2's items are registered just now, as the first pass had no reason to ask for them.
    peer.route("GET", "/rotas/R2/itens", respostaJson(200, itens({ { 103, 1 } })));
    form->memoRetorno->clear();
    form->btnProcessaRetornoClick();
    // R1 from the first pass plus R2 and R3 from the second. A count of 4 would mean that R1 was
    // imported twice.
    EXPECT_EQ(romaneiosNovos(), 3);
    EXPECT_TRUE(lines().contains(u"Rota R1 já importada"_s));
}

// With no route to import, the return is still logged, but the start of the window does not move
// to the current time.
TEST_F(Rotas, AnEmptyWindowWritesOnlyTheLogRow)
{
    peer.route("GET", "/rotas", respostaJson(200, R"({"success":true,"data":[]})"));
    form->btnProcessaRetornoClick();
    EXPECT_TRUE(lines().contains(u"Nenhuma Roteirização Disponível..."_s));
    EXPECT_EQ(colourOf(u"Nenhuma Roteirização Disponível..."_s),
        TF_IntegracaoMonitoramentoViagens::clDestaque());
    EXPECT_EQ(romaneiosNovos(), 0);
    EXPECT_EQ(ponteiro(), u"01/12/2026 00:00:00"_s);
    // The two spaces after "id:" are intended: no route supplied an id, so the text around it
    // closes up on an empty value.
    EXPECT_EQ(logRows().last().identificador, u"Roteirização id:  concluída... INCLUSÃO"_s);
}

// The login keeps answering 200, so each status belongs to the route list itself. The text is
// cleared on each turn, so the last two lines come from the current status and not from an earlier
// one.
TEST_F(Rotas, AFailedRequestRollsBackAndIsLogged)
{
    for (int status : { 400, 401, 403, 404, 500 }) {
        SCOPED_TRACE(status);
        form->memoRetorno->clear();
        peer.route("GET", "/rotas", respostaJson(status, R"({"success":false})"));
        form->btnProcessaRetornoClick();
        EXPECT_EQ(lines().mid(lines().size() - 2),
            QStringList({ u"Atenção! Falha na Atualização de Rotas"_s, u"Operation aborted"_s }));
        EXPECT_EQ(form->vStatusCode, status);
        // The expected situation is taken from the same mapping the program offers, so this checks
        // that the status reached the log, not the wording for each code.
        EXPECT_EQ(logRows().last().situacao, monitoring::situacaoIntegracao(status));
    }
    EXPECT_EQ(romaneiosNovos(), 0);
}

// The route list succeeds and the failure comes one step later, at the items. Neither the load
// list nor the return row may remain, and the server's answer is quoted unchanged in the progress
// line.
TEST_F(Rotas, AFailedItemRequestLeavesNoHalfRoute)
{
    peer.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC1234", "1000") })));
    peer.route("GET", "/rotas/R1/itens", respostaJson(500, R"({"success":false,"msg":"boom"})"));
    form->btnProcessaRetornoClick();
    EXPECT_EQ(romaneiosNovos(), 0);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"0"_s);
    EXPECT_TRUE(lines().contains(u"Atenção! Falha na Atualização de Ítens Rotas - "
                                 u"{\"success\":false,\"msg\":\"boom\"}, verifique no console de "
                                 u"integração"_s));
}

// The database refuses a route at COMMIT itself (a deferred constraint trigger), after every
// statement went through: the route is not reported done, and the next return on the same
// connection stores what another session sees.
TEST_F(Rotas, AFailedCommitLeavesTheNextReturnRecording)
{
    peer.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC1234", "1000") })));
    peer.route("GET", "/rotas/R1/itens", respostaJson(200, itens({ { 101, 1 }, { 102, 2 } })));
    // INITIALLY DEFERRED puts the check off until COMMIT, so the INSERT itself succeeds and the
    // exception is raised when the transaction is closed.
    host->exec(u"CREATE FUNCTION velka_ven.falha_no_commit() RETURNS trigger LANGUAGE plpgsql AS "
               u"$$ BEGIN RAISE EXCEPTION 'falha no commit'; END $$; "
               u"CREATE CONSTRAINT TRIGGER falha_no_commit AFTER INSERT ON "
               u"velka_ven.retorno_roteirizador DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
               u"EXECUTE FUNCTION velka_ven.falha_no_commit()"_s);
    form->btnProcessaRetornoClick();
    // The trigger goes first, since PostgreSQL refuses to drop a function that a trigger still
    // uses. Both must be gone before the second click, which has to commit.
    host->exec(u"DROP TRIGGER falha_no_commit ON velka_ven.retorno_roteirizador; "
               u"DROP FUNCTION velka_ven.falha_no_commit()"_s);
    // Another session's view; a transaction left open on the form's connection holds its locks.
    const auto vinculados = [] {
        // The timeout turns a wait on a lock that was left held into an error after five seconds,
        // instead of a test that hangs.
        return testdb::psql(u"SET lock_timeout = '5s'; SELECT count(*) FROM velka_ven.pedido p "
                            u"JOIN velka_ven.romaneio r USING (sequencial_romaneio) "
                            u"WHERE r.id_integracao_ravex = 'R1'"_s);
    };
    EXPECT_FALSE(lines().contains(u"Roteirização id: R1 concluída..."_s))
        << lines().join(u'\n').toStdString();
    EXPECT_TRUE(linhaVermelha(u"Atenção! Falha na Atualização de Rotas"_s));
    // The failure's row says what the database refused, not that the call failed.
    EXPECT_TRUE(logRows().last().retorno.contains(u"falha no commit"_s))
        << logRows().last().retorno.toStdString();
    // Zero here and 2 after the second click, both as another session sees them: the refused route
    // left no link behind, and the repeated one was really committed.
    EXPECT_EQ(vinculados(), u"0"_s);
    EXPECT_EQ(ponteiro(), u"01/12/2026 00:00:00"_s);

    form->memoRetorno->clear();
    form->btnProcessaRetornoClick();
    EXPECT_TRUE(lines().contains(u"Roteirização id: R1 concluída..."_s))
        << lines().join(u'\n').toStdString();
    EXPECT_EQ(vinculados(), u"2"_s);
    EXPECT_EQ(ponteiro(), u"15/12/2026 09:30:00"_s);
}

// The separator is set to a comma before the return runs, while Ravex sends "12345.6". The
// distance must still be read as 12345.6 metres, or 12.3456 km.
TEST_F(Rotas, AFractionalDistanceIsReadWithAPointWhateverTheDesktopUses)
{
    text::formatSettings().decimalSeparator = u',';
    peer.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC1234", "12345.6") })));
    peer.route("GET", "/rotas/R1/itens", respostaJson(200, itens({ { 101, 1 } })));
    form->btnProcessaRetornoClick();
    // The tolerance allows for rounding by the column: a stored 12.35 differs from 12.3456 by
    // 0.0044 and passes.
    EXPECT_EQ(scalar(u"SELECT abs(km_final - 12.3456) < 0.01 FROM velka_ven.romaneio "
                     u"WHERE id_integracao_ravex = 'R1'"_s),
        u"t"_s);
}

// The address is changed after the form was shown, so the return has to take it from the database
// when it runs. The plain peer must end with no requests at all, which shows that the login went
// to the new address too.
TEST_F(Rotas, TheReturnWorksOverHttps)
{
    fake::HttpPeer https({ fake::HttpPeer::Tls::Trusted });
    https.route("POST", "/login", respostaJson(200, R"({"access_token":"tk-0123456789"})"));
    https.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC1234", "1000") })));
    https.route("GET", "/rotas/R1/itens", respostaJson(200, itens({ { 101, 1 } })));
    host->exec(u"UPDATE velka_mat.integracao_api SET url = '%1'"_s.arg(https.url().toString()));
    form->btnProcessaRetornoClick();
    EXPECT_EQ(romaneiosNovos(), 1);
    EXPECT_EQ(https.lastRequest().header("Authorization"), "Bearer tk-0123456789");
    EXPECT_TRUE(peer.requests().isEmpty());
}

// The 42 fills the placeholder in both paths. The log shows the sequence: row 0 is the login, row
// 1 the answer for the orders and row 2 the answer for the route.
TEST_F(Rotas, CancelarRotasCancelsTheRouteAndItsOrders)
{
    form->vidRetornoRoteirizador = 42;
    peer.route("PUT", "/rotas/42/cancelar", respostaJson(200, R"({"success":true,"data":"ok-r"})"));
    peer.route(
        "PUT", "/pedidos/42/cancelar", respostaJson(200, R"({"success":true,"data":"ok-p"})"));
    form->btnCancelaRotaClick();
    EXPECT_TRUE(lines().contains(u"Roteirização Cancelada com sucesso..."_s));
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].identificador, u"ok-p INCLUSÃO"_s);
    EXPECT_EQ(rows[2].identificador, u"ok-r INCLUSÃO"_s);
    EXPECT_EQ(rows[2].chave, u"42"_s);
}

} // namespace

namespace {

// Shared by the cases nested deeper than 256 levels. The login and item cases expect it inside a
// longer line, the route list case on its own.
const QString kProfundo
    = u"A resposta do serviço Ravex foi recusada porque veio em formato inesperado (mais de 256 "
      u"níveis). Tente novamente; se continuar, contate o suporte."_s;

// Answers of a failing or hostile Ravex to the login, the route list or a route's items. Each
// one ends the return with its reason shown: no load list is made and the window stays.
struct RotaHostil {
    const char *label;
    QByteArray caminho; // the request answered with `resposta`
    fake::Reply resposta;
    QString linha; // the start of a red line of the progress log
};

// The cases cover three kinds of trouble: nesting far past the 256 levels, well-formed or broken
// bodies of the wrong shape, and replies that are not a success. 1e999 is valid JSON but exceeds
// the range of a double, about 1.8e308. The size of this table sets both the number of parameters
// and the number of passes expected from the child process, so a new row needs no other change.
const RotaHostil kRotaHostil[] = {
    { "a login of 20,000 nested objects", "/login",
        respostaJson(
            200, childtest::nested(20000, R"({"access_token":)", R"("tk-0123456789")", "}")),
        u"Erro ao executar "_s + kProfundo },
    { "a route list of 50,000 nested arrays", "/rotas",
        respostaJson(
            200, R"({"success":true,"data":)" + childtest::nested(50000, "[", "", "]") + "}"),
        kProfundo },
    { "items of 200,000 nested arrays", "/rotas/R1/itens",
        respostaJson(200, childtest::nested(200000, "[", "", "]")),
        u"Atenção! Falha na Atualização de Ítens Rotas - "_s + kProfundo
            + u", verifique no console de integração"_s },
    { "a route list that is no JSON", "/rotas",
        fake::Reply(200, { { "Content-Type", "text/html" } }, "<html>manutenção</html>"),
        u"Atenção! Falha na Atualização de Rotas"_s },
    { "data that is no list", "/rotas", respostaJson(200, R"({"success":true,"data":"R1"})"),
        u"Atenção! Falha na Atualização de Rotas"_s },
    { "a route without its vehicle", "/rotas",
        respostaJson(200, R"({"success":true,"data":[{"id":"R1","distanciaAjustadaemMetros":1}]})"),
        u"Atenção! Falha na Atualização de Rotas"_s },
    { "a distance past any number", "/rotas",
        respostaJson(200, rotas({ rota("R1", "ABC1234", "1e999") })),
        u"Atenção! Falha na Atualização de Rotas"_s },
    { "items whose order is an object", "/rotas/R1/itens",
        respostaJson(200, R"({"success":true,"data":[{"sequencia":1,"pedido":{"numero":{}}}]})"),
        u"Atenção! Falha na Atualização de Ítens Rotas - a resposta traz um valor que não é um "
        u"número: {}"_s },
    { "a redirect to another host", "/rotas",
        fake::Reply(302, { { "Location", "http://127.0.0.2:9/rotas" } }),
        u"Atenção! Falha na Atualização de Rotas"_s },
    { "a server error", "/rotas/R1/itens",
        fake::Reply(500, { { "Content-Type", "text/html" } }, "<html>Erro</html>"),
        u"Atenção! Falha na Atualização de Ítens Rotas - <html>Erro</html>, verifique no "
        u"console de integração"_s },
};

// The parameter is an index into the table, not the case itself.
class RotasCaso : public Rotas, public ::testing::WithParamInterface<size_t> { };

// The DISABLED_ prefix keeps GoogleTest from running these cases in an ordinary run. RotasHostis
// runs them by name in a child process, so a crash on a deeply nested answer ends the child and
// not the whole test program.
TEST_P(RotasCaso, DISABLED_HostileAnswer)
{
    const RotaHostil &c = kRotaHostil[GetParam()];
    // Good answers are registered for both steps first, then the case replaces one of them. The
    // return therefore gets as far as the request under test, and a failure can be put down to
    // that answer.
    peer.route("GET", "/rotas", respostaJson(200, rotas({ rota("R1", "ABC1234", "1000") })));
    peer.route("GET", "/rotas/R1/itens", respostaJson(200, itens({ { 101, 1 } })));
    peer.route(c.caminho == "/login" ? "POST" : "GET", c.caminho, c.resposta);
    form->btnProcessaRetornoClick();
    EXPECT_EQ(romaneiosNovos(), 0);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"0"_s);
    // Order 106 is linked to load list 900 from the set-up, so that link is left out of the count.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.pedido WHERE sequencial_romaneio IS NOT "
                     u"NULL AND sequencial_romaneio <> 900"_s),
        u"0"_s);
    EXPECT_EQ(ponteiro(), u"01/12/2026 00:00:00"_s);
    EXPECT_TRUE(linhaVermelha(c.linha)) << lines().join(u'\n').toStdString();
    EXPECT_FALSE(logRows().isEmpty());
    EXPECT_NE(logRows().last().situacao, u"Integração Concluida"_s);
}

// Range excludes its upper end, so the indexes run from 0 to the last row of the table.
INSTANTIATE_TEST_SUITE_P(Casos, RotasCaso, ::testing::Range<size_t>(0, std::size(kRotaHostil)));

// The pattern depends on the "Casos" prefix given at the instantiation and on the test's full
// name, DISABLED_ included. Renaming either one means changing it here as well.
TEST(RotasHostis, EachAnswerEndsTheReturnInAChildProcess)
{
    childtest::expectPasses("Casos/RotasCaso.DISABLED_HostileAnswer/*", std::size(kRotaHostil));
}

} // namespace

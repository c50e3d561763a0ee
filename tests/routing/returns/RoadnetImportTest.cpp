// Roadnet returns imported into load lists: routes by route number, each line's own plate, the
// loading and delivery orders, and the files that must fail.
#include "tests/routing/returns/ReturnsFixture.h"

#include "routing/returns/RouteImport.h"
#include "routing/returns/U_ImportacaoPathFindRotas.h"
#include "routing/returns/U_ImportacaoRoadnetRotas.h"
#include "tests/support/English.h"
#include "tests/support/FailingPaths.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace returns_test;

namespace {

class RoadnetImport : public ReturnsTest {
protected:
    double import(const QString &path)
    {
        TF_ImportacaoRoadnetRotas form;
        const double r = form.processaRetorno(path, 1);
        rejected = form.qryInconsistencias.recordCount();
        return r;
    }
    // Load lists in order: "km:vehicle:orders by loading order".
    static QString loadLists()
    {
        return scalar(
            u"SELECT string_agg(r.km_final || ':' || COALESCE(r.codigo_veiculo, 0) || ':' "
            "|| (SELECT string_agg(p.sequencial_pedido || '/' || p.ordem_carregamento || "
            "'/' || p.ordem_entrega, ',' ORDER BY p.ordem_carregamento) FROM "
            "velka_ven.pedido p WHERE p.sequencial_romaneio = r.sequencial_romaneio), ' ' "
            "ORDER BY r.sequencial_romaneio) FROM velka_ven.romaneio r"_s);
    }
    int rejected = 0;
};

TEST_F(RoadnetImport, RoutesByRouteNumber)
{
    const double id = import(file(u"roadnet.csv"_s,
        { u"ABC-1234;12,5;2;2026-12-15;1001;1"_s, u"ABC1234;12,5;1;2026-12-15;1002;1;extra"_s,
            u"DEF5678;7.25;1;2026-12-15;1003;2"_s, u" GHI9J01 ; 3 ;1;2026-12-15; 1004 ;1"_s }));
    ASSERT_GT(id, 0) << qPrintable(shown().join(u" | "_s));
    EXPECT_EQ(shown(), QStringList { routing::kImportadoComSucesso });
    // 1, 2, 1 makes three load lists; the first takes the first line's vehicle and distance.
    EXPECT_EQ(loadLists(), u"12.50:10:1002/1/1,1001/2/2 7.25:11:1003/1/1 3.00:12:1004/1/1"_s);
    EXPECT_EQ(scalar(u"SELECT string_agg(sequencial_pedido || ':' || placa, ' ' ORDER BY "
                     "sequencial_pedido) FROM velka_ven.retorno_roteirizador_pedido"_s),
        u"1001:ABC-1234 1002:ABC1234 1003:DEF5678 1004:GHI9J01"_s);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.romaneio WHERE valor_pedagio = 0 AND "
                     "km_total_viagem_roteirizacao = km_final"_s),
        u"3"_s);
    EXPECT_EQ(
        scalar(u"SELECT nome_arquivo FROM velka_ven.retorno_roteirizador"_s), u"roadnet.csv"_s);
    EXPECT_EQ(text::formatSettings().decimalSeparator, u',');
}

TEST_F(RoadnetImport, InconsistenciesKeepNothing)
{
    EXPECT_EQ(import(file(u"r.csv"_s,
                  { u"ABC-1234;1;1;2026-12-15;1001;1"_s, u"ABC-1234;1;2;2026-12-15;1007;1"_s,
                      u"XYZ0000;1;1;2026-12-15;1002;2"_s, u"XYZ0000;1;2;2026-12-15;1003;2"_s })),
        0);
    // The cancelled order and the route without vehicle; its orders have no rows of their own.
    EXPECT_EQ(rejected, 2);
    EXPECT_EQ(shown(), QStringList { routing::kPedidosNaoImportados });
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(RoadnetImport, BadLines)
{
    struct Case {
        const char *label;
        QString line;
        QString error; // after "arquivo bad.csv, linha 1, "
    };
    const Case cases[] = {
        { "loading order with a decimal comma", u"ABC-1234;1;1,5;2026-12-15;1001;1"_s,
            u"campo Ordem de carregamento (3º): \"1,5\" não é um número válido"_s },
        { "30 February", u"ABC-1234;1;1;2026-02-30;1001;1"_s,
            u"campo Data (4º): \"2026-02-30\" não é uma data válida (ano-mês-dia)"_s },
        { "letters in the order", u"ABC-1234;1;1;2026-12-15;10O1;1"_s,
            u"campo Pedido (5º): \"10O1\" não é um número válido"_s },
        { "short line", u"ABC-1234;1;1"_s,
            u"campo Data (4º): a linha termina antes deste campo (tem 3 de 6 campos)"_s },
        { "empty line", QString(),
            u"campo Distância (2º): a linha termina antes deste campo (tem 1 de 6 campos)"_s },
        // The byte shows as an escape, and the message goes on after it.
        { "NUL byte in the order",
            u"ABC-1234;1;1;2026-12-15;10\0"
            u"01;1"_s,
            u"campo Pedido (5º): \"10\\x0001\" não é um número válido"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        EXPECT_EQ(import(file(u"bad.csv"_s, { c.line })), -1);
        EXPECT_EQ(shown(),
            QStringList { routing::kFalhaImportacao + u"Arquivo bad.csv, linha 1, "_s + c.error });
        EXPECT_EQ(rowsLeft(), 0);
    }
}

// A last line cut short is refused with the field it lacks: cut inside "1002;1" it would read
// its last field again as the route and link order 100.
TEST_F(RoadnetImport, CutLastLineIsRefused)
{
    struct Case {
        const char *label;
        QString last;
        QString error; // after "Arquivo cut.csv, linha 2, "
    };
    const Case cases[] = {
        { "inside the order", u"ABC-1234;1;2;2026-12-15;100"_s,
            u"campo Rota (6º): a linha termina antes deste campo (tem 5 de 6 campos)"_s },
        { "after the order's separator", u"ABC-1234;1;2;2026-12-15;1002;"_s,
            u"campo Rota (6º): o campo está vazio (deveria conter um número)"_s },
        { "inside the date", u"ABC-1234;1;2;2026-1"_s,
            u"campo Pedido (5º): a linha termina antes deste campo (tem 4 de 6 campos)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        EXPECT_EQ(import(file(u"cut.csv"_s, { u"ABC-1234;1;1;2026-12-15;1001;1"_s, c.last })), -1);
        EXPECT_EQ(shown(),
            QStringList { routing::kFalhaImportacao + u"Arquivo cut.csv, linha 2, "_s + c.error });
        EXPECT_EQ(rowsLeft(), 0);
    }
}

// A file without a line is not an imported return: nothing is recorded.
TEST_F(RoadnetImport, EmptyFileIsRefused)
{
    EXPECT_EQ(import(fileBytes(u"vazio.txt"_s, {})), -1);
    EXPECT_EQ(shown(),
        QStringList { routing::kFalhaImportacao
            + u"o arquivo vazio.txt não traz nenhuma rota. Verifique se é o arquivo de retorno "
              u"do roteirizador."_s });
    EXPECT_EQ(rowsLeft(), 0);
}

// More lines than a batch: twelve routes of 50 orders are imported whole; an order named again
// in a later batch finds itself on its first load list, as on the same batch.
TEST_F(RoadnetImport, LaterBatchesFindTheEarlierLinks)
{
    moreOrders(3000, 600);
    QStringList lines;
    for (int i = 0; i < 600; ++i)
        lines << u"DEF5678;%1;%2;2026-12-15;%3;%4"_s.arg(10 + i / 50)
                     .arg(50 - i % 50)
                     .arg(3000 + i)
                     .arg(1 + i / 50);
    const double id = import(file(u"muitas.csv"_s, lines));
    ASSERT_GT(id, 0) << qPrintable(shown().join(u" | "_s));
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_ven.romaneio r WHERE (SELECT count(*) FROM "
                     "velka_ven.pedido p WHERE p.sequencial_romaneio = r.sequencial_romaneio AND "
                     "p.sequencial_pedido - 3000 BETWEEN (r.km_final - 10) * 50 AND (r.km_final "
                     "- 10) * 50 + 49 AND p.ordem_carregamento = 50 - (p.sequencial_pedido - "
                     "3000) % 50) = 50"_s),
        u"12"_s);
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 12);

    exec(QString::fromUtf8(kSeed));
    moreOrders(3000, 600);
    script.messages.clear();
    TF_ImportacaoRoadnetRotas form;
    EXPECT_EQ(form.processaRetorno(
                  file(u"de-novo.csv"_s, lines << u"DEF5678;99;1;2026-12-15;3000;13"_s), 1),
        0);
    ASSERT_EQ(form.qryInconsistencias.recordCount(), 1);
    EXPECT_EQ(form.qryInconsistencias.fieldByName(u"SEQUENCIAL_PEDIDO"_s).asInteger(), 3000);
    EXPECT_TRUE(form.qryInconsistencias.fieldByName(u"DESCRICAO_INCONSISTENCIA"_s)
                    .asString()
                    .startsWith(u"O pedido já está vinculado ao romaneio "_s));
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_F(RoadnetImport, FirstRouteNumberZeroFindsNoLoadList)
{
    EXPECT_EQ(import(file(u"z.csv"_s, { u"ABC-1234;1;1;2026-12-15;1001;0"_s })), -1);
    EXPECT_EQ(shown(),
        QStringList {
            routing::kFalhaImportacao + u"O pedido 1001 não pertence a nenhuma rota."_s });
    EXPECT_EQ(rowsLeft(), 0);
}

// Roadnet's unreadable file is the caller's error; PathFind's is its import's failure message.
// Either names the file and says why in Portuguese.
TEST_F(RoadnetImport, UnreadableFilesNameTheFileInPortuguese)
{
    auto cases = testsupport::failingPaths(dir.path(), u"r.csv"_s);
    cases.append({ "missing file", dir.filePath(u"missing.csv"_s), u"o arquivo não existe"_s });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString expected = u"Não foi possível ler o arquivo %1: %2."_s.arg(c.path, c.reason);
        try {
            import(c.path);
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), expected);
        }
        EXPECT_TRUE(script.messages.isEmpty());

        TF_ImportacaoPathFindRotas pathFind;
        EXPECT_EQ(pathFind.processaRetorno(c.path, 1), -1);
        EXPECT_EQ(shown(), QStringList { routing::kFalhaImportacao + expected });
        EXPECT_FALSE(testsupport::hasEnglish(expected));
        script.messages.clear();
        EXPECT_EQ(rowsLeft(), 0);
    }
}

TEST_F(RoadnetImport, TheHostsTransactionStaysTheHosts)
{
    // Inside a transaction the host holds, the import neither commits nor rolls back the host's
    // work: it is still the host's to end.
    for (const bool hostCommits : { true, false }) {
        SCOPED_TRACE(hostCommits ? "the host commits" : "the host rolls back");
        exec(QString::fromUtf8(kSeed));
        OwnerTransaction owner(*database);
        exec(u"UPDATE velka_fin.cliente SET razao_social = 'antes' WHERE codigo_cliente = 501"_s);
        const double id = import(file(u"t.csv"_s, { u"ABC-1234;1;1;2026-12-15;1001;1"_s }));
        EXPECT_GT(id, 0);
        EXPECT_TRUE(database->inTransaction());
        EXPECT_FALSE(OwnerTransaction::rowSeenElsewhere());
        EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"0"_s);
        if (hostCommits)
            owner.commit();
        else
            owner.rollback();
        EXPECT_FALSE(database->inTransaction());
        EXPECT_EQ(OwnerTransaction::rowSeenElsewhere(), hostCommits);
        EXPECT_EQ(testdb::psql(
                      u"SELECT razao_social FROM velka_fin.cliente WHERE codigo_cliente = 501"_s),
            hostCommits ? u"antes"_s : u"Açougue Bom Preço"_s);
        EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s),
            hostCommits ? u"1"_s : u"0"_s);
    }
}

} // namespace

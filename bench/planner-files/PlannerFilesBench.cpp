// The PathFind order file of N orders of five items each (sizes from the command line, default
// 1000 10000) as Gerar makes it: the orders put under IN-clause key 1, then the writer's two
// statements, every record and the file. Against its limit in the same run: psql filling the
// same key set-based and running the same two statements (psql's own \timing, so its start-up is
// not counted) and writing the same bytes to a file. Prints the statements the writer sent, the
// runs of each side (bench/support/Runs.h) and how the medians grow from the smallest size to the
// largest. A limit that does not finish is an error. Each size runs again right after the tables
// were emptied and analysed, which fails when its median passes three times the plain case's
// (bench::nearPlain).
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/PlannerFilesPathFind.h"

#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include "bench/support/Psql.h"
#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 5;
constexpr int kRuns = 3;

// Opens of a query (the statements it sent).
void countOpens(db::Query &q, int &counter)
{
    QObject::connect(&q, &db::DataSet::layoutReset, [&q, &counter] {
        if (q.active()) ++counter;
    });
}

// The statement as psql runs it: the company bound, the orders in the session's IN-clause.
QString forPsql(QString sql)
{
    return sql.replace(QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("1"));
}

// Milliseconds of the key-1 fill (the key emptied, the orders put under it from their table)
// and the two statements, as psql times them.
double psqlSelects(int orders, const QString &pedidos, const QString &itens)
{
    const QString script
        = QStringLiteral("\\o /dev/null\n"
                         "DELETE FROM velka.clausula_in WHERE chave = 1;\n"
                         "INSERT INTO velka.clausula_in (chave, numero) SELECT 1, "
                         "p.sequencial_pedido FROM velka_ven.pedido p WHERE p.sequencial_pedido "
                         "BETWEEN 100001 AND %1;\n"
                         "%2;\n%3;\n")
              .arg(100000 + orders)
              .arg(forPsql(pedidos), forPsql(itens));
    const std::vector<double> ms = bench::psqlTimings(script);
    if (ms.size() != 4) throw std::runtime_error("psql did not time the four statements");
    return ms[0] + ms[1] + ms[2] + ms[3];
}

} // namespace

// The tables the order file reads. Emptied and analysed before they are filled (a new
// installation, a purge), their statistics say they are empty while they hold the orders; the
// server's own analysis is held off then, so that both sides run on the same statistics.
constexpr auto kTables = "velka_ven.pedido, velka_ven.item_pedido, velka_fin.cliente, "
                         "velka_ven.produto, velka_fin.representante";

void makeOrders(int orders, bool emptied)
{
    testdb::psql(QStringLiteral(
        "TRUNCATE velka_ven.pedido_integracao, velka_ven.item_pedido, velka_ven.pedido, "
        "velka_fin.cliente, velka_ven.produto, velka_fin.representante, velka_ven.parametros "
        "CASCADE; %3"
        "INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Bench') "
        "ON CONFLICT DO NOTHING; "
        "INSERT INTO velka_ven.parametros (codigo_empresa, layout_exportacao_dados) VALUES (1, 3); "
        "INSERT INTO velka_fin.representante (codigo_representante, nome, razao_social) "
        "SELECT g, 'Rep ' || g, 'Representações ' || g || ' Ltda' FROM generate_series(1, 20) g; "
        "INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, uf) "
        "SELECT 1000 + g, 'Cliente ' || g, 'SP' FROM generate_series(1, 500) g; "
        "INSERT INTO velka_ven.produto (codigo_produto, descricao, tipo_unidade_medida, "
        "codigo_unidade_medida, peso_liquido, peso_bruto, situacao, tipo_classificacao) "
        "SELECT g, 'Produto ' || g, CASE WHEN g % 2 = 0 THEN 'U' ELSE 'P' END, 'KG', 2.5, 2.7, 0, "
        "CASE WHEN g % 10 = 0 THEN 'CCO' END FROM generate_series(1, 50) g; "
        "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, "
        "codigo_cliente, codigo_representante, data_emissao, data_entrega, situacao) "
        "SELECT 100000 + g, 1, g, 1000 + 1 + g % 500, 1 + g % 20, now(), now() + interval '2 "
        "days', "
        "'L' FROM generate_series(1, %1) g; "
        "INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, "
        "codigo_produto, "
        "quantidade, valor_unitario) SELECT 100000 + g, k, 1 + (g * 7 + k * 3) % 50, "
        "1 + (g + k) % 20, 10 + k FROM generate_series(1, %1) g, generate_series(1, %2) k; "
        "%4")
                     .arg(orders)
                     .arg(kItems)
                     .arg(emptied ? QStringLiteral("ANALYZE %1; ").arg(QLatin1String(kTables))
                                  : QString(),
                         emptied ? QString() : QStringLiteral("ANALYZE")));
    const QStringList tables = QString::fromLatin1(kTables).split(QStringLiteral(", "));
    for (const QString &table : tables)
        testdb::psql(emptied
                ? QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(table)
                : QStringLiteral("ALTER TABLE %1 RESET (autovacuum_enabled)").arg(table));
}

// Before each side's run of an emptied case: the key rows emptied and analysed too.
void emptyKeyRows()
{
    testdb::psql(
        QStringLiteral("DELETE FROM velka_sessao.clausula_in; ANALYZE velka_sessao.clausula_in"));
}

bench::Runs measure(db::Database &database, ui::DialogScript &script, int kOrders, bool emptied);

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 1'000, 10'000 });
    ui::ensureApplication();
    db::Database database(QStringLiteral("Data_Base"));
    database.params() = testdb::params();
    ui::DialogScript script;
    std::vector<bench::Runs> cases;
    int status = 0;
    try {
        // Each size twice: as analysed, then right after the tables were emptied and analysed.
        for (const int kOrders : sizes)
            for (const bool emptied : { false, true }) {
                cases.push_back(measure(database, script, kOrders, emptied));
                if (!cases.back().print()) status = 1;
                if (emptied && !bench::nearPlain(cases.back(), cases[cases.size() - 2])) status = 1;
            }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    const bench::Runs &a = cases.front(), &b = cases.at(cases.size() - 2);
    if (sizes.size() > 1)
        std::printf("from %d to %d orders (x%.1f, medians): writer x%.1f, limit x%.1f\n",
            sizes.front(), sizes.back(), double(sizes.back()) / sizes.front(),
            b.median() / a.median(), b.limitMedian() / a.limitMedian());
    return status;
}

bench::Runs measure(db::Database &database, ui::DialogScript &script, int kOrders, bool emptied)
{
    makeOrders(kOrders, emptied);
    database.open();
    std::vector<qint64> orders;
    for (int g = 1; g <= kOrders; ++g)
        orders.push_back(100000 + g);

    db::Query pedidos(database), itens(database);
    pedidos.setSql(routing::remessaPedidoSql());
    itens.setSql(routing::remessaItensPedidoSql());
    int statements = 0;
    countOpens(pedidos, statements);
    countOpens(itens, statements);

    QTemporaryDir dir;
    bench::Runs runs(
        bench::grouped(kOrders) + " orders" + (emptied ? ", tables emptied and analysed" : ""));
    std::vector<double> aloneMs;
    int writerStatements = 0;
    QByteArray bytes;
    for (int run = 0; run < kRuns; ++run) {
        const QString folder = dir.filePath(QStringLiteral("run%1").arg(run));
        statements = 0;
        if (emptied) emptyKeyRows();
        QElapsedTimer timer;
        timer.start();
        // As Gerar runs it: the orders under key 1, then the writer.
        if (routing::fillOrderKey(database, orders) != kOrders)
            throw std::runtime_error("the orders did not all go under key 1");
        const routing::OrderFileResult r = ExportaPedidosPathFind(folder, 1, pedidos, itens);
        const double writerMs = double(timer.nsecsElapsed()) / 1e6;
        writerStatements = statements;
        if (r.orders.size() != size_t(kOrders))
            throw std::runtime_error("the writer wrote " + std::to_string(r.orders.size())
                + " orders: "
                + (script.messages.isEmpty() ? std::string()
                                             : script.messages.last().text.toStdString()));
        // The writer's two statements alone, through the same connection.
        timer.restart();
        pedidos.open();
        itens.open();
        aloneMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        pedidos.close();
        itens.close();

        QFile written(r.fileName);
        written.open(QIODevice::ReadOnly);
        bytes = written.readAll();

        // The limit: the same statements in psql, and the same bytes written to a file.
        if (emptied) emptyKeyRows();
        const double selects
            = psqlSelects(kOrders, routing::remessaPedidoSql(), routing::remessaItensPedidoSql());
        timer.restart();
        QFile same(dir.filePath(QStringLiteral("same%1.txt").arg(run)));
        same.open(QIODevice::WriteOnly);
        same.write(bytes);
        same.close();
        runs.add(writerMs, selects + double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("PathFind order file: %d orders, %d items each, %lld bytes, %d runs\n", kOrders,
        kItems, static_cast<long long>(bytes.size()), kRuns);
    std::printf("statements sent by the writer: %d (orders, items; plus one server-clock read)\n",
        writerStatements);
    std::printf("the two statements alone (same connection): %.1f ms median, %.1f ms worst\n",
        bench::median(aloneMs), bench::worst(aloneMs));
    std::printf("time: the key-1 fill and the writer (statements, records, file); limit: psql on "
                "the same fill and statements + the bytes\n");
    std::fflush(stdout);
    return runs;
}

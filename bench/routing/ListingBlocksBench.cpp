// Localizar on the Pendentes page of a day's orders with psqlODBC's block reads (UseDeclareFetch,
// blocks of 2,000, as docs/install.md sets a PostgreSQL data source) beside the same Localizar with
// the driver's default, which reads the whole result before it hands over the first row. Both on
// the same form, database and rows in the same run, the library handed one host connection or the
// other (DBSync) before each click, the two sides taking turns to go first.
//
//   bench_routing_listing_blocks [--runs N] [--odbc OPTIONS] [--enviados] [--explain] [--no-jit]
//                                [ORDERS...]
//
// (default 3 runs of 100000 orders; --odbc gives the block reads' psqlODBC options, by default
// testdb::kBlockReads, "UseDeclareFetch=1;Fetch=2000"). --enviados lists the Enviados page
// instead: every order of the period sent, beside as many earlier orders sent (off the period),
// so that the bookkeeping holds twice the list's rows; its first figure must also come within
// the first second. --explain prints the server's plan of the page's statement (EXPLAIN ANALYZE,
// which plans for the whole result as the library's cursors are planned, its JIT's times at the
// end) before the runs. --no-jit sets jit = off on the benchmark's database, for every session
// of both sides: the server's JIT compiles a statement of a high estimated cost at its first
// row, which a cursor's first block waits for.
//
// Per run: the whole read (the click until the list shows, wall clock) and when the first figure
// ("Localizando os pedidos... N lidos") was painted over the list, as a share of that read. The
// case's ratio is the read with block reads over the read without; the goal is 1.10 or less. The
// orders are bench/support/RoutingOrders.h's (five items each, 2,000 customers).
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"

#include "bench/support/RoutingOrders.h"
#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"
#include "ui/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The first figure must come within this share of the read, and on Enviados within a second.
constexpr double kFirstShare = 0.10;
constexpr double kEnviadosFirstMs = 1000;

// When the first figure is painted over the list, from the click (-1: none was).
struct FirstFigure : QObject {
    QString label; // the object name of the grid's label
    QElapsedTimer clock;
    double ms = -1;
    QString text;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (ms < 0 && e->type() == QEvent::Paint && o->objectName() == label)
            if (const QString t = static_cast<QLabel *>(o)->text(); t.endsWith(u" lidos")) {
                ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                text = t;
            }
        return false;
    }
};

struct Side {
    const char *name;
    testdb::HostConnection *host;
    std::vector<double> reads, firsts; // per run: the whole read, the first figure's share of it
};

} // namespace

int main(int argc, char **argv)
{
    int runs = 3;
    bool enviados = false, explain = false, noJit = false;
    QString options = QString::fromLatin1(testdb::kBlockReads);
    std::vector<char *> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--odbc") == 0 && i + 1 < argc)
            options = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--enviados") == 0)
            enviados = true;
        else if (std::strcmp(argv[i], "--explain") == 0)
            explain = true;
        else if (std::strcmp(argv[i], "--no-jit") == 0)
            noJit = true;
        else
            rest.push_back(argv[i]);
    }
    const std::vector<int> sizes
        = bench::sizesFromArguments(static_cast<int>(rest.size()), rest.data(), { 100000 });

    const bench::OffscreenLibrary library;
    bench::routingReference(QStringLiteral("/tmp"));
    bench::RoutingForm opened = bench::openRoutingForm();
    TF_IntegracaoPedidosRoteirizacao *form = opened.form;
    if (!form) return 1;
    // Before the connections: each session takes the database's settings as it starts.
    if (noJit)
        testdb::psql(QStringLiteral("ALTER DATABASE %1 SET jit = off").arg(testdb::databaseName()));
    const QString plain = testdb::odbcAttributes(testdb::databaseName(), testdb::Reads::Whole);
    testdb::HostConnection blocks(plain + u';' + options), whole(plain);
    for (testdb::HostConnection *host : { &blocks, &whole })
        host->exec(QStringLiteral("CALL velka.pkg_velka__set_empresa(1)"));
    form->pgPedidos->setCurrentWidget(enviados ? form->tabPedidoEnviado : form->tabPedidoPendente);
    db::Query *list = enviados ? form->Q_PedidosEnviados : form->Q_Pedidos;
    const QString busy = enviados ? QStringLiteral("cxGridEnviadosDBTVBusy")
                                  : QStringLiteral("cxGridPendentesDBTVBusy");
    QApplication::processEvents();

    std::printf("Localizar, %s list, five items per order: block reads (%s) against the whole "
                "result first (psqlODBC's default)\n",
        enviados ? "sent (Enviados)" : "pending", options.toUtf8().constData());
    bench::Report report;
    int status = 0;
    for (const int n : sizes) {
        bench::routingOrders(n);
        if (enviados)
            // Every order of the period sent, and as many earlier orders, off the period (no
            // items, invoiced), sent too.
            testdb::psql(QStringLiteral(
                "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
                "sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, "
                "situacao) SELECT %1 + g, 1, 1 + g % 2000, 1, 1, current_date - 400, 1, 'F' FROM "
                "generate_series(1, %1) g; "
                "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, "
                "sequencial_pedido, situacao_pedido, situacao_integracao, nome_arquivo) SELECT "
                "sequencial_pedido, sequencial_pedido, situacao, 'E', 'PED_' || "
                "(sequencial_pedido / 1000) || '.txt' FROM velka_ven.pedido; "
                "ANALYZE velka_ven.pedido, velka_ven.pedido_integracao")
                             .arg(n));
        if (explain)
            std::printf("%s\n",
                testdb::psql(QStringLiteral("EXPLAIN (ANALYZE, COSTS) ")
                    + bench::orderListWrittenIn(
                        enviados ? routing::OrderList::Enviados : routing::OrderList::Pendentes,
                        *form))
                    .toUtf8()
                    .constData());
        Side sides[] = { { "blocks", &blocks, {}, {} }, { "whole", &whole, {}, {} } };
        // Each side plans the statement once on its connection before the first timed run.
        for (Side &s : sides) {
            DBSyncImpl(s.host->handle());
            form->B_Localizar->click();
        }
        const std::string label = bench::grouped(n) + " orders, the whole read";
        for (int run = 0; run < runs; ++run) {
            for (int k = 0; k < 2; ++k) {
                Side &s = sides[(run + k) % 2];
                DBSyncImpl(s.host->handle());
                FirstFigure first;
                first.label = busy;
                qApp->installEventFilter(&first);
                QElapsedTimer t;
                first.clock.start();
                t.start();
                form->B_Localizar->click();
                const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
                qApp->removeEventFilter(&first);
                if (list->recordCount() != n) {
                    std::fprintf(
                        stderr, "%s: listed %d orders of %d\n", s.name, list->recordCount(), n);
                    return 1;
                }
                s.reads.push_back(ms);
                s.firsts.push_back(first.ms < 0 ? -1 : first.ms / ms);
                std::printf("  run %d, %s: the whole read %.1f ms, the first figure %s\n", run + 1,
                    s.name, ms,
                    first.ms < 0 ? "never shown"
                                 : QStringLiteral("at %1 ms (%2 % of the read): \"%3\"")
                                       .arg(first.ms, 0, 'f', 1)
                                       .arg(100 * first.ms / ms, 0, 'f', 1)
                                       .arg(first.text)
                                       .toUtf8()
                                       .constData());
            }
            report(label).add(sides[0].reads.back(), sides[1].reads.back());
        }
        if (!report(label).print()) status = 1;
        for (const Side &s : sides) {
            const double share = bench::median(s.firsts), late = bench::worst(s.firsts);
            std::printf("%s of %s: the first figure at %.1f %% of the read (median), %.1f %% "
                        "at the latest\n",
                s.name, label.c_str(), 100 * share, 100 * late);
        }
        const double ratio = report(label).ratio();
        const std::vector<double> &firsts = sides[0].firsts;
        const std::vector<double> &reads = sides[0].reads;
        if (ratio > 1.10) {
            std::printf("ERROR: %s: block reads took %.2f times the whole result's read, more "
                        "than 1.10\n",
                label.c_str(), ratio);
            status = 1;
        }
        if (std::any_of(
                firsts.begin(), firsts.end(), [](double f) { return f < 0 || f > kFirstShare; })) {
            std::printf("ERROR: %s: with block reads the first figure came after the first "
                        "tenth of the read\n",
                label.c_str());
            status = 1;
        }
        if (enviados) {
            double latest = 0;
            for (size_t r = 0; r < firsts.size(); ++r)
                latest = std::max(latest, firsts[r] * reads[r]);
            std::printf(
                "blocks of %s: the first figure at %.1f ms at the latest\n", label.c_str(), latest);
            if (latest > kEnviadosFirstMs) {
                std::printf("ERROR: %s: with block reads the first figure came after the first "
                            "second\n",
                    label.c_str());
                status = 1;
            }
        }
    }
    LibExitImpl();
    LibraryUnload();
    return status;
}

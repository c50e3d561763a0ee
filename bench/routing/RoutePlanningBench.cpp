// Gerar of the route-planning form with N pending orders of five items each (sizes from the
// command line, default 1000 10000): all N (generic files and bookkeeping in one transaction)
// beside its limit, the least that gives the same result: psql doing the same bookkeeping
// set-based (the orders into the IN-clause, the update and the insert, in one transaction;
// psql's own \timing, so its start-up is not counted), reading the run's mark as Gerar does and
// the page's list again; the same files made durable under their names; and the page's grid,
// holding the list read again, painted once. Gerar's time runs from the click until the form has
// handled the events the run left (its last repaint). The listing alone is
// bench_routing_listing's.
// Three runs each, on the wall clock and on CPU time (Gerar's process and its server backend
// beside psql and its backend, the machine being shared), reported as every benchmark reports
// its cases (bench/support/Runs.h); a limit that does not finish is an error. Each size runs
// again right after the tables were emptied and analysed, and once more so with another
// connection's older snapshot keeping the rows deleted; each of those fails when its median
// passes three times the plain case's (bench::nearPlain). Then the afternoon's states, each
// beside a plain case of its own: a Gerar on Pendentes beside as many earlier rows of other
// orders in the bookkeeping, fresh and then believed none (the table analysed empty, then
// filled); and a re-send of every order from Enviados, fresh and then with the bookkeeping
// analysed empty and then filled. Autovacuum is off for the form's tables in the benchmark's
// database, so that no analysis of the server's own ends a state. Prints how the medians grow
// from the smallest size to the largest.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/plannerfiles/PlannerTextFiles.h"
#include "routing/plannerfiles/RunBookkeeping.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"

#include "bench/support/Cpu.h"
#include "bench/support/Psql.h"
#include "bench/support/RoutingOrders.h"
#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The sum of psql's \timing lines for the script and the CPU of psql and its backend; throws
// when psql fails or does not finish, or times another number of statements.
std::pair<double, double> psqlTimed(const QString &script, int statements)
{
    const bench::PsqlCpuRun run = bench::psqlTimingsWithCpu(script);
    double ms = 0;
    for (double t : run.ms)
        ms += t;
    if (static_cast<int>(run.ms.size()) != statements)
        throw std::runtime_error("psql timed " + std::to_string(run.ms.size()) + " statements of "
            + std::to_string(statements));
    return { ms, run.cpuMs };
}

// The least that leaves files durable under their names, as a run that has recorded its orders
// must: each written under a temporary name and flushed to the disk, the folder flushed (the
// names there before the commit, for a recovery), then each renamed and the folder flushed
// again. False when a step failed.
bool durableFiles(const QString &folder, const std::vector<QByteArray> &contents)
{
    const auto syncFolder = [&] {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        return synced;
    };
    for (size_t i = 0; i < contents.size(); ++i) {
        QFile f(QStringLiteral("%1/%2.tmp").arg(folder).arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(contents[i]) != contents[i].size()
            || !f.flush() || ::fsync(f.handle()) != 0)
            return false;
    }
    if (!syncFolder()) return false;
    for (size_t i = 0; i < contents.size(); ++i)
        if (!QFile::rename(QStringLiteral("%1/%2.tmp").arg(folder).arg(i),
                QStringLiteral("%1/%2.txt").arg(folder).arg(i)))
            return false;
    return syncFolder();
}

// What a Gerar of every order 1..n into `file` does on the server, set-based, as psql runs it:
// the bookkeeping in one transaction, with the statements shaped as Gerar's (the new orders under
// key 7 first, so that no statement looks up the table it writes; the update never joins the key
// rows to the table it writes), the run's mark read as Gerar reads it (a re-send: the row renamed,
// before the update; else the ranges of the rows inserted, after the insert), and then the list
// read again (`list`: the page's own statement, values written in; without JIT, as
// bench_routing_listing runs it), in blocks of 2,000 rows through a cursor, as the driver's block
// reads take it: Gerar's refresh says its count from the first block; the session plans that
// cursor as the library's connection plans its own (bench::plannedAsTheLibrary). The rows read
// go to /dev/null.
QString serverWork(int n, const QString &file, bool resend, const QString &list)
{
    const routing::MarkStatements mark = routing::markStatements(false);
    const auto oneLine
        = [](QString sql) { return sql.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    return QStringLiteral(
        "SET jit = off;\n"
        "\\o /dev/null\n"
        "BEGIN;\n"
        "DELETE FROM velka.clausula_in WHERE chave = 1;\n"
        "INSERT INTO velka.clausula_in (chave, numero) SELECT 1, g FROM generate_series(1, %1) g;\n"
        "%3"
        "UPDATE velka_ven.pedido_integracao pi SET situacao_pedido = (SELECT p.situacao FROM "
        "velka_ven.pedido p WHERE p.sequencial_pedido = pi.sequencial_pedido), "
        "situacao_integracao = 'E', nome_arquivo = '%2' WHERE pi.sequencial_pedido = ANY "
        "(ARRAY(SELECT ci.numero FROM velka.clausula_in ci WHERE ci.chave = 1));\n"
        "DELETE FROM velka.clausula_in WHERE chave = 7;\n"
        "INSERT INTO velka.clausula_in (chave, numero) SELECT 7, u.numero FROM (SELECT ci.numero, "
        "1 novo FROM velka.clausula_in ci WHERE ci.chave = 1 UNION ALL SELECT x.sequencial_pedido, "
        "0 FROM velka_ven.pedido_integracao x WHERE x.sequencial_pedido BETWEEN (SELECT "
        "min(ci.numero) FROM velka.clausula_in ci WHERE ci.chave = 1) AND (SELECT max(ci.numero) "
        "FROM velka.clausula_in ci WHERE ci.chave = 1)) u GROUP BY u.numero HAVING min(u.novo) = "
        "1;\n"
        "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, "
        "situacao_pedido, situacao_integracao, nome_arquivo) SELECT "
        "nextval('velka_ven.sq_pedido_integracao'), p.sequencial_pedido, p.situacao, 'E', '%2' "
        "FROM velka_ven.pedido p WHERE p.sequencial_pedido IN (SELECT ci.numero FROM "
        "velka.clausula_in ci WHERE ci.chave = 7);\n"
        "%4"
        "COMMIT;\n"
        "\\set FETCH_COUNT 2000\n"
        "%5;\n"
        "\\unset FETCH_COUNT\n"
        "\\o\n")
        .arg(n)
        .arg(file)
        .arg(resend
                ? oneLine(mark.changed)
                        .replace(QStringLiteral(":NOME_ARQUIVO"), QStringLiteral("'%1'").arg(file))
                    + QStringLiteral(";\n")
                : QString())
        .arg(resend ? QString() : oneLine(mark.inserted) + QStringLiteral(";\n"))
        .arg(oneLine(list));
}

// The statements serverWork times: SET, BEGIN, the bookkeeping's six, the mark, COMMIT, the list.
constexpr int kServerStatements = 11;

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 1'000, 10'000 });
    const bench::OffscreenLibrary library;
    QTemporaryDir out, limitOut;
    bench::routingReference(out.path());
    bench::routingTablesHeldFromAutovacuum();

    bench::RoutingForm opened = bench::openRoutingForm();
    TF_IntegracaoPedidosRoteirizacao *form = opened.form;
    auto &host = opened.host;
    if (!form) return 1;
    ui::DialogScript script;

    bench::Report report;
    int status = 0;
    const qint64 backend = host->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    const auto cpuNow = [backend] { return bench::processCpuMs() + bench::processCpuMs(backend); };
    try {
        // Each size three times: then right after the tables were emptied and analysed (a purge,
        // a new installation, the nightly statistics of a quiet day), both sides alike, where a
        // plan resting on the statistics would scan the rows being inserted once per order; and
        // so again while another connection holds a snapshot from before each emptying (a report,
        // a backup, a host connection left in a transaction), which keeps the rows deleted.
        // Then the afternoon's: the bookkeeping analysed while empty and filled since (a purge
        // or a nightly analysis, then a day's Gerar), which the planner believes holds nothing:
        // beside earlier rows of other orders (Gerar on Pendentes), and holding every order's
        // row (a re-send from Enviados); each beside the same run with fresh statistics.
        enum class State {
            Plain,
            Emptied,
            OldSnapshot,
            Earlier,
            EarlierBelievedNone,
            Resent,
            ResentBelievedNone
        };
        for (const auto &[orders, state] : [&] {
                 std::vector<std::pair<int, State>> all;
                 for (const int n : sizes)
                     for (const State a :
                         { State::Plain, State::Emptied, State::OldSnapshot, State::Earlier,
                             State::EarlierBelievedNone, State::Resent, State::ResentBelievedNone })
                         all.push_back({ n, a });
                 return all;
             }()) {
            if (state == State::Plain) bench::routingOrders(orders);
            const bool earlier = state == State::Earlier || state == State::EarlierBelievedNone;
            const bool resend = state == State::Resent || state == State::ResentBelievedNone;
            const bool believedNone
                = state == State::EarlierBelievedNone || state == State::ResentBelievedNone;
            // Earlier orders, invoiced and without items: on no list.
            if (state == State::Earlier)
                testdb::psql(QStringLiteral(
                    "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, "
                    "codigo_cliente, sequencial_categoria_pedido, codigo_representante, "
                    "data_emissao, fechado, situacao) SELECT %1 + g, 1, 1 + g % 2000, 1, 1, "
                    "current_date - 400, 1, 'F' FROM generate_series(1, %1) g; ANALYZE "
                    "velka_ven.pedido")
                                 .arg(orders));
            std::optional<testdb::OldSnapshot> old;
            if (state == State::OldSnapshot)
                old.emplace(QStringLiteral("velka_ven.pedido_integracao"));
            const QString purge = state == State::Plain || earlier || resend
                ? QStringLiteral("DELETE FROM velka_ven.pedido_integracao")
                : QStringLiteral("DELETE FROM velka_ven.pedido_integracao; DELETE FROM "
                                 "velka_sessao.clausula_in; ANALYZE velka_ven.pedido_integracao; "
                                 "ANALYZE velka_sessao.clausula_in");
            // Each side meets the same rows deleted under a snapshot older than them: the
            // snapshot is taken again (those only it kept left to VACUUM) while the table holds
            // the rows of the run before, and besides them the orders' rows are written and
            // deleted four more times, as orders sent again leave them.
            const QString resent = QStringLiteral(
                "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, "
                "sequencial_pedido, situacao_pedido, situacao_integracao, nome_arquivo) SELECT "
                "nextval('velka_ven.sq_pedido_integracao'), sequencial_pedido, situacao, 'E', "
                "'x' FROM velka_ven.pedido; DELETE FROM velka_ven.pedido_integracao");
            const auto empty = [&] {
                if (old) {
                    old->end();
                    host->exec(QStringLiteral(
                        "VACUUM velka_ven.pedido_integracao, velka_sessao.clausula_in"));
                    old->take();
                }
                // The key rows of the side before analysed, the bookkeeping emptied and analysed:
                // then filled with no new ANALYZE (believed none), or analysed again (fresh).
                if (believedNone) host->exec(QStringLiteral("ANALYZE velka_sessao.clausula_in"));
                host->exec(purge);
                if (believedNone) host->exec(QStringLiteral("ANALYZE velka_ven.pedido_integracao"));
                if (earlier || resend) {
                    host->exec(QStringLiteral(
                        "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, "
                        "sequencial_pedido, situacao_pedido, situacao_integracao, nome_arquivo) "
                        "SELECT nextval('velka_ven.sq_pedido_integracao'), sequencial_pedido, "
                        "situacao, 'E', 'x' FROM velka_ven.pedido WHERE %1")
                                   .arg(earlier
                                           ? QStringLiteral("sequencial_pedido > %1").arg(orders)
                                           : QStringLiteral("sequencial_pedido <= %1")
                                                 .arg(orders)));
                    if (!believedNone)
                        host->exec(QStringLiteral(
                            "ANALYZE velka_ven.pedido_integracao, velka_sessao.clausula_in"));
                }
                if (old) {
                    for (int i = 0; i < 4; ++i)
                        host->exec(resent);
                    host->exec(QStringLiteral("ANALYZE velka_ven.pedido_integracao"));
                }
                if (old && !old->held())
                    throw std::runtime_error("the older snapshot lost the rows deleted");
            };
            const std::string size = bench::grouped(orders) + " orders";
            const std::string plain = size
                + (earlier       ? ", earlier rows"
                        : resend ? " sent again from Enviados"
                                 : "");
            const std::string label = plain
                + (state == State::Emptied            ? ", tables emptied and analysed"
                        : state == State::OldSnapshot ? ", tables emptied and analysed under "
                                                        "another connection's older snapshot"
                        : state == State::EarlierBelievedNone ? " believed none"
                        : state == State::ResentBelievedNone  ? ", analysed empty then filled"
                                                              : "");
            const QString recorded = QString::number(earlier ? 2 * orders : orders);
            form->pgPedidos->setCurrentWidget(
                resend ? form->tabPedidoEnviado : form->tabPedidoPendente);
            report(label); // the wall case first, as it prints
            bench::Runs &cpuRuns = report(label, bench::Clock::Cpu);
            bench::Runs &runs = report(label); // taken again: adding a case may move the others
            // The list Gerar reads again: the page's, values written in.
            const QString list = bench::orderListWrittenIn(
                resend ? routing::OrderList::Enviados : routing::OrderList::Pendentes, *form);
            // psql's session planning as the library's statements are planned (the list read
            // again through FETCH_COUNT's cursor, as the driver's block reads take it) and
            // warmed as the form's connection is (it listed these orders): the limit's
            // statements planned, not run.
            bench::plannedAsTheLibrary(*db::Database::find(QStringLiteral("Data_Base")));
            bench::psqlTimings(
                bench::explained(serverWork(orders, QStringLiteral("x"), resend, list)));
            // Gerar of every order, three times (the orders move to Enviados: put back between).
            for (int run = 0; run < kRuns; ++run) {
                empty();
                for (const QString &file : QDir(out.path()).entryList(QDir::Files))
                    QFile::remove(out.filePath(file));
                form->B_Localizar->click();
                (resend ? form->b_SelecionarTodosEnviados : form->b_SelecionarTodos)->click();
                // The ticks are on the screen before the user can press Gerar.
                ui::processMessages();
                script.answer(ui::Button::Yes);
                QElapsedTimer t;
                const double cpuBefore = cpuNow();
                t.start();
                form->B_Gerar->click();
                // The run ends for the user when the form has shown it: the repaints and
                // updates the click left pending (the panel gone, the list read again) handled.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
                const double gerarMs = msSince(t);
                const double gerarCpuMs = cpuNow() - cpuBefore;
                const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
                if (files.size() != 2
                    || host->scalar(
                           QStringLiteral("SELECT count(*) FROM velka_ven.pedido_integracao"))
                        != recorded)
                    throw std::runtime_error("Gerar wrote " + std::to_string(files.size())
                        + " files or recorded another number of orders");
                std::vector<QByteArray> bytes;
                for (const QString &file : files) {
                    QFile in(out.filePath(file));
                    if (!in.open(QIODevice::ReadOnly)) return 1;
                    bytes.push_back(in.readAll());
                }
                // The limit: the same bookkeeping set-based in psql, the mark read and the list
                // read again as Gerar does; the same files durable under their names; and the
                // page's grid, holding the list Gerar read again, painted once: what the user
                // sees at the end.
                empty();
                const auto [statements, statementsCpu]
                    = psqlTimed(serverWork(orders, files.last(), resend, list), kServerStatements);
                const double writeCpuBefore = bench::processCpuMs();
                t.restart();
                if (!durableFiles(limitOut.path(), bytes)) return 1;
                (resend ? form->cxGridEnviadosDBTV : form->cxGridPendentesDBTV)->repaint();
                runs.add(gerarMs, statements + msSince(t));
                cpuRuns.add(gerarCpuMs, statementsCpu + bench::processCpuMs() - writeCpuBefore);
                for (const QString &file : QDir(limitOut.path()).entryList(QDir::Files))
                    QFile::remove(limitOut.filePath(file));
                if (host->scalar(QStringLiteral("SELECT count(*) FROM velka_ven.pedido_integracao"))
                    != recorded)
                    throw std::runtime_error("the psql limit recorded another number of orders");
            }
            if (!runs.print() || !cpuRuns.print()) status = 1;
            if (label != plain)
                for (const bench::Clock clock : { bench::Clock::Wall, bench::Clock::Cpu })
                    if (!bench::nearPlain(*report.find(label, clock), *report.find(plain, clock)))
                        status = 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    // The growth on the wall clock: the first size's plain case and the last size's.
    const bench::Runs &a = *report.find(bench::grouped(sizes.front()) + " orders"),
                      &b = *report.find(bench::grouped(sizes.back()) + " orders");
    if (sizes.size() > 1)
        std::printf("from %d to %d orders (x%.1f, medians): Gerar x%.1f, its limit x%.1f\n",
            sizes.front(), sizes.back(), double(sizes.back()) / sizes.front(),
            b.median() / a.median(), b.limitMedian() / a.limitMedian());
    std::printf("Gerar beside its limit, measured in the same run on the same clock\n");

    LibExitImpl();
    LibraryUnload();
    return status;
}

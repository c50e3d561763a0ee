// The route-planning form's pending list (Localizar: the statement, every row into the grid) at
// several sizes, beside psql running the same statement, values written in, on the same
// database in the same run, timed by psql's own \timing in one session kept for the benchmark
// (warmed by planning the statement once, as the form's connection is by the form's opening);
// psql runs without JIT, which only slows this statement down.
//
//   bench_routing_listing [ORDERS...]     (default 1000 5000 10000)
//
// Five items per order, 2,000 customers with a telephone each, 50 products. Three runs of each,
// on the wall clock and on CPU time (the form's process and its server backend beside psql and
// its backend: the machine is shared), reported as every benchmark reports its cases
// (bench/support/Runs.h). A psql run that fails or does not finish within five minutes is an
// error.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"

#include "bench/support/Cpu.h"
#include "bench/support/Psql.h"
#include "bench/support/RoutingOrders.h"
#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRuns = 3;

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// psql's \timing of the statement, run in the benchmark's one psql session as the form runs it
// on its open connection, its rows to /dev/null, and the CPU psql and its backend spent on it;
// nothing when it failed or did not finish. Without JIT: compiling the plan costs psql's
// literal-valued statement a few hundred milliseconds that the bound statement of the library
// does not pay.
struct PsqlRun {
    double ms = 0, cpuMs = 0;
};

std::optional<PsqlRun> psqlRun(const QString &sql)
{
    try {
        const bench::PsqlCpu run
            = bench::psqlCpu(QStringLiteral("SET jit = off;\n\\o /dev/null\n%1;\n\\o\n").arg(sql));
        if (run.ms.size() != 2) throw std::runtime_error("psql did not time the statement");
        return PsqlRun { run.ms.back(), run.psqlMs + run.backendMs };
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 1000, 5000, 10000 });

    const bench::OffscreenLibrary library;
    bench::routingReference(QStringLiteral("/tmp"));

    bench::RoutingForm opened = bench::openRoutingForm();
    TF_IntegracaoPedidosRoteirizacao *form = opened.form;
    if (!form) return 1;
    ui::DialogScript script;
    // The form on the screen before the user can press Localizar: its first paint (the window's
    // backing store made, every widget and its glyphs drawn: some 770 page faults and 100-250
    // ms) is the opening's, not the list's.
    ui::processMessages();

    // The form's own statement with the values it binds written in.
    const QString sql = bench::orderListWrittenIn(routing::OrderList::Pendentes, *form);

    // Both sides equally warm: psql's session plans the statement once, and the form lists once
    // before the orders are made (no row: nothing fitted or painted), which plans it on the
    // form's connection. Cold, the server's first planning of the statement took about 50 ms
    // more on whichever side ran it first.
    if (!psqlRun(QStringLiteral("EXPLAIN ") + sql)) return 1;
    form->B_Localizar->click();
    std::printf("pending list, five items per order; psql's \\timing of the statement\n");
    bench::Report report;
    int status = 0;
    const qint64 backend
        = opened.host->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    const auto cpuNow = [backend] { return bench::processCpuMs() + bench::processCpuMs(backend); };
    for (const int n : sizes) {
        bench::routingOrders(n);
        const std::string label = bench::grouped(n) + " orders";
        report(label); // the wall case first, as it prints
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            const double cpuBefore = cpuNow();
            t.start();
            form->B_Localizar->click();
            const double listMs = msSince(t);
            const double listCpuMs = cpuNow() - cpuBefore;
            if (form->Q_Pedidos->recordCount() != n) {
                std::fprintf(stderr, "listed %d orders of %d\n", form->Q_Pedidos->recordCount(), n);
                return 1;
            }
            const auto whole = psqlRun(sql);
            if (!whole) return 1;
            // (report() may move its cases: asked for each time)
            report(label).add(listMs, whole->ms);
            report(label, bench::Clock::Cpu).add(listCpuMs, whole->cpuMs);
        }
        if (!report(label).print() || !report(label, bench::Clock::Cpu).print()) status = 1;
    }
    if (sizes.size() > 1) {
        const bench::Runs &a = *report.find(bench::grouped(sizes.front()) + " orders"),
                          &b = *report.find(bench::grouped(sizes.back()) + " orders");
        std::printf("from %d to %d orders (x%.1f, medians): listing x%.1f, psql x%.1f\n",
            sizes.front(), sizes.back(), double(sizes.back()) / sizes.front(),
            b.median() / a.median(), b.limitMedian() / a.limitMedian());
    }

    LibExitImpl();
    LibraryUnload();
    return status;
}

// The route-planning form's pending list (Localizar: the statement, every row into the grid) at
// several sizes, beside psql running the same statement, values written in, on the same
// database in the same run. psql's own start-up (a trivial statement) is measured and taken
// out, so both figures are the statement's and the rows' time on the same wall clock; psql runs
// without JIT, which only slows this statement down.
//
//   bench_routing_listing [ORDERS...]     (default 1000 5000 10000)
//
// Five items per order, 2,000 customers with a telephone each, 50 products. Best of three runs
// of each. A psql run that fails or does not finish within five minutes is an error.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"

#include "bench/support/Psql.h"
#include "bench/support/RoutingOrders.h"
#include "bench/support/Sizes.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 3;

double best(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// psql running one statement to /dev/null: its wall time, or nothing when it failed or did not
// finish. Without JIT: compiling the plan costs psql's literal-valued statement a few hundred
// milliseconds that the bound statement of the library does not pay.
std::optional<double> psqlMs(const QString &sql)
{
    try {
        return bench::psqlWallMs(sql, QStringLiteral("-c jit=off"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return std::nullopt;
    }
}

struct Figures {
    int orders;
    double listing, limit;
};

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 1000, 5000, 10000 });

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv(
        "R40718_KP63925_SETTINGS", (settings.path() + QStringLiteral("/lib.ini")).toLocal8Bit());
    bench::routingReference(QStringLiteral("/tmp"));

    bench::RoutingForm opened = bench::openRoutingForm();
    TF_IntegracaoPedidosRoteirizacao *form = opened.form;
    if (!form) return 1;
    ui::DialogScript script;

    // The form's own statement with the values it binds written in.
    QString sql = routing::orderListSql(routing::OrderList::Pendentes, db::Dialect::postgresql());
    const QString from = form->edtDataInicial->text(), to = form->edtDataFinal->text();
    auto isoDate = [](const QString &dmy) {
        return QStringLiteral("DATE '%1-%2-%3'").arg(dmy.mid(6, 4), dmy.mid(3, 2), dmy.left(2));
    };
    sql.replace(QStringLiteral(":CODIGO_EMPRESA"), QStringLiteral("1"))
        .replace(QStringLiteral(":DATA_INICIAL"), isoDate(from))
        .replace(QStringLiteral(":DATA_FINAL"), isoDate(to))
        .replace(QStringLiteral(":ID_JANELA_ENTREGA"), QStringLiteral("0"));

    std::vector<Figures> figures;
    for (const int n : sizes) {
        bench::routingOrders(n);
        std::vector<double> listMs, limitMs, startMs;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            form->B_Localizar->click();
            listMs.push_back(msSince(t));
            if (form->Q_Pedidos->recordCount() != n) {
                std::fprintf(stderr, "listed %d orders of %d\n", form->Q_Pedidos->recordCount(), n);
                return 1;
            }
            const auto start = psqlMs(QStringLiteral("SELECT 1"));
            const auto whole = psqlMs(sql);
            if (!start || !whole) return 1;
            startMs.push_back(*start);
            limitMs.push_back(*whole);
        }
        const double limit = best(limitMs) - best(startMs);
        if (limit <= 0) {
            std::fprintf(stderr, "psql's figure for %d orders is not above its start-up\n", n);
            return 1;
        }
        figures.push_back({ n, best(listMs), limit });
    }

    std::printf(
        "pending list, five items per order, best of %d runs; psql without its start-up\n", kRuns);
    std::printf("%8s %12s %12s %7s\n", "orders", "listing ms", "psql ms", "ratio");
    for (const Figures &f : figures)
        std::printf("%8d %12.1f %12.1f %7.2f\n", f.orders, f.listing, f.limit, f.listing / f.limit);
    if (figures.size() > 1) {
        const Figures &a = figures.front(), &b = figures.back();
        const double rows = static_cast<double>(b.orders) / a.orders;
        std::printf("from %d to %d orders (x%.1f): listing x%.1f, psql x%.1f\n", a.orders, b.orders,
            rows, b.listing / a.listing, b.limit / a.limit);
    }

    LibExitImpl();
    LibraryUnload();
    return 0;
}

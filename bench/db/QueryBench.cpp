// 100,000 rows through a query object against the same rows through psql, in one run.
// Prints the best of five runs of each and their ratio (query object / psql).
#include "db/Query.h"

#include "tests/support/database/TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100'000;
constexpr int kRuns = 5;
constexpr auto kSelect = "SELECT id, nome, valor, quando FROM bench_linhas ORDER BY id";

double best(std::vector<double> times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main()
{
    testdb::psql(QStringLiteral(
        "DROP TABLE IF EXISTS bench_linhas; "
        "CREATE TABLE bench_linhas (id integer PRIMARY KEY, nome varchar(60), "
        "valor numeric(15,2), quando timestamp(0)); "
        "INSERT INTO bench_linhas SELECT g, 'Cliente ' || g || ' São João', g * 1.25, "
        "timestamp '2026-01-01' + g * interval '1 minute' FROM generate_series(1, %1) g; "
        "ANALYZE bench_linhas")
                     .arg(kRows));

    testdb::HostConnection host;
    db::Database database;
    database.setHandle(host.handle());

    std::vector<double> queryMs, psqlMs;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        db::Query query(database);
        query.setSql(QString::fromUtf8(kSelect));
        query.open();
        double sum = 0;
        for (query.first(); !query.eof(); query.next())
            sum += query.fieldByName(QStringLiteral("valor")).asFloat();
        rows = query.recordCount();
        queryMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (sum <= 0) return 1;

        QProcess psql;
        psql.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        psql.start(QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-h"),
                testdb::socketDir(), QStringLiteral("-p"), QStringLiteral("5432"),
                QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"),
                testdb::databaseName(), QStringLiteral("-c"), QString::fromUtf8(kSelect) });
        if (!psql.waitForFinished(120'000) || psql.exitCode() != 0) return 1;
        psqlMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    database.setHandle(nullptr);

    const double q = best(queryMs), p = best(psqlMs);
    std::printf("rows: %d (4 columns), best of %d runs\n", rows, kRuns);
    std::printf("query object (psqlODBC, open + walk every row): %8.1f ms\n", q);
    std::printf("psql (process start, fetch, print to /dev/null): %8.1f ms\n", p);
    std::printf("ratio query object / psql: %.2f\n", q / p);
    return 0;
}

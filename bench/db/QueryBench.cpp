// 100,000 rows of four columns through a query object (opened, every row walked) beside psql
// running the same SELECT on the same server, timed by psql's own \timing (the statement sent,
// every row received; psql's start-up and printing are not counted). Five runs of each side,
// reported as every benchmark reports its cases (bench/support/Runs.h).
#include "db/Query.h"

#include "tests/support/database/TestDatabase.h"

#include "bench/support/Psql.h"
#include "bench/support/Runs.h"

#include <QElapsedTimer>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRows = 100'000;
constexpr int kRuns = 5;
constexpr auto kSelect = "SELECT id, nome, valor, quando FROM bench_linhas ORDER BY id";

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

    bench::Runs runs(bench::grouped(kRows) + " rows");
    int rows = 0;
    try {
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
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (sum <= 0) return 1;

            const std::vector<double> psql = bench::psqlTimings(
                QStringLiteral("\\o /dev/null\n%1;\n").arg(QString::fromUtf8(kSelect)));
            if (psql.size() != 1) throw std::runtime_error("psql did not time the statement");
            runs.add(ms, psql.front());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    database.setHandle(nullptr);

    std::printf(
        "rows: %d (4 columns); query object (psqlODBC, open + walk every row) beside psql's "
        "\\timing of the same statement\n",
        rows);
    return runs.print() ? 0 : 1;
}

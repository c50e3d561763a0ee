// 100,000 rows of four columns through a query object (opened, every row walked) beside psql
// running the same SELECT on the same server, timed by psql's own \timing (the statement sent,
// every row received; psql's start-up and printing are not counted). Five runs of each side,
// reported as every benchmark reports its cases (bench/support/Runs.h). Each run also times the
// driver alone, as a reference: the statement run through the same connection and its rows
// fetched into arrays bound as the query object binds them, nothing made of the values.
#include "db/Query.h"

#include "tests/support/database/TestDatabase.h"

#include "bench/support/Cpu.h"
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

// The statement through psqlODBC alone: run, every row fetched into column arrays of the C
// types, widths and block size the query object uses for these columns, the statement freed.
// Returns the rows fetched.
int driverAlone(SQLHDBC dbc)
{
    constexpr SQLULEN kBlock = 512;
    struct Column {
        SQLSMALLINT cType;
        SQLLEN width;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };
    std::vector<Column> columns { { SQL_C_SLONG, sizeof(SQLINTEGER), {}, {} },
        { SQL_C_WCHAR, (2 * 60 + 1) * sizeof(SQLWCHAR), {}, {} },
        { SQL_C_DOUBLE, sizeof(double), {}, {} },
        { SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), {}, {} } };
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        throw std::runtime_error("no statement handle");
    const auto ok = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc)) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw std::runtime_error("the driver alone failed");
        }
    };
    const QString sql = QString::fromUtf8(kSelect);
    ok(SQLExecDirectW(
        stmt, reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(sql.utf16())), SQL_NTS));
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(kBlock);
    ok(SQLSetStmtAttr(
        stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
    ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0));
    ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
    for (size_t c = 0; c < columns.size(); ++c) {
        Column &col = columns[c];
        col.data.assign(static_cast<size_t>(col.width) * kBlock, 0);
        col.indicators.assign(kBlock, 0);
        ok(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), col.cType, col.data.data(), col.width,
            col.indicators.data()));
    }
    int rows = 0;
    for (SQLRETURN rc; (rc = SQLFetch(stmt)) != SQL_NO_DATA;) {
        ok(rc);
        rows += static_cast<int>(fetched);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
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

    bench::Runs runs(bench::grouped(kRows) + " rows");
    std::vector<double> cpuMs, aloneMs, aloneCpuMs, psqlMs;
    int rows = 0;
    try {
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu = bench::processCpuMs();
            db::Query query(database);
            query.setSql(QString::fromUtf8(kSelect));
            query.open();
            double sum = 0;
            for (query.first(); !query.eof(); query.next())
                sum += query.fieldByName(QStringLiteral("valor")).asFloat();
            rows = query.recordCount();
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            cpuMs.push_back(bench::processCpuMs() - cpu);
            if (sum <= 0) return 1;

            timer.start();
            const double aloneCpu = bench::processCpuMs();
            if (driverAlone(host.handle()) != rows)
                throw std::runtime_error("the driver alone fetched another count of rows");
            aloneMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            aloneCpuMs.push_back(bench::processCpuMs() - aloneCpu);

            const std::vector<double> psql = bench::psqlTimings(
                QStringLiteral("\\o /dev/null\n%1;\n").arg(QString::fromUtf8(kSelect)));
            if (psql.size() != 1) throw std::runtime_error("psql did not time the statement");
            runs.add(ms, psql.front());
            psqlMs.push_back(psql.front());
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
    std::vector<double> aloneRatios;
    for (size_t i = 0; i < aloneMs.size(); ++i)
        aloneRatios.push_back(aloneMs[i] / psqlMs[i]);
    std::printf("query object: %.1f ms CPU median, %.1f ms worst\n", bench::median(cpuMs),
        bench::worst(cpuMs));
    std::printf("the driver alone (same statement into bound arrays, reference, not the limit): "
                "%.1f ms median, %.1f ms worst, %.1f ms CPU median; %.2f of psql\n",
        bench::median(aloneMs), bench::worst(aloneMs), bench::median(aloneCpuMs),
        bench::median(aloneRatios));
    return runs.print() ? 0 : 1;
}

// 100,000 rows of four columns through a query object (opened, every row walked) beside psql
// running the same SELECT on the same server, timed by psql's own \timing (the statement sent,
// every row received; psql's start-up and printing are not counted). Five runs of each side,
// reported as every benchmark reports its cases (bench/support/Runs.h). Each run also times the
// driver alone, as references: the statement run through the same connection and its rows
// fetched into arrays bound as the query object binds them, every value fetched as text (the
// least a driver is asked for, in blocks of 512 and in one block of every row), and the
// statement run with nothing fetched; nothing is made of the values. The query object is also
// reported against the first of them, the floor it passes through, on a line of its own
// ("ratio | ..."): the part of its time that the library owns.
//
//   bench_db_query [--runs N] [--odbc OPTIONS] [--alone N]
//
// --odbc appends psqlODBC options to the connection string (e.g. "UseDeclareFetch=1;Fetch=1000").
// --alone 0 times the query object alone, --alone K the K-th reference alone (the query object
// left out): each path leaves the heap in a state that the next one pays for (the driver alone
// timed after a query object took a fifth to a third longer than alone), so that a path's own
// figure is taken one path per invocation.
#include "db/Query.h"

#include "tests/support/database/TestDatabase.h"

#include "bench/support/Cpu.h"
#include "bench/support/Psql.h"
#include "bench/support/Runs.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100'000;
constexpr int kRuns = 5;
constexpr auto kSelect = "SELECT id, nome, valor, quando FROM bench_linhas ORDER BY id";

struct Bound {
    SQLSMALLINT cType;
    SQLLEN width;
};

// The columns as the query object binds them: its C types and widths (a text of 60 characters
// with room for a character outside the basic plane in every place).
const std::vector<Bound> kAsQueryObject { { SQL_C_SLONG, sizeof(SQLINTEGER) },
    { SQL_C_WCHAR, (2 * 60 + 1) * sizeof(SQLWCHAR) }, { SQL_C_DOUBLE, sizeof(double) },
    { SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT) } };
// Every column as its text, what a driver keeps of a value (psqlODBC still reads a timestamp
// into its parts and prints it again).
const std::vector<Bound> kAsText { { SQL_C_CHAR, 16 }, { SQL_C_CHAR, 4 * 60 + 1 },
    { SQL_C_CHAR, 40 }, { SQL_C_CHAR, 40 } };

// The statement through psqlODBC alone: run, every row fetched into column arrays of the given
// C types and widths, `block` rows a call, the statement freed; nothing made of the values.
// A block of 0 runs the statement and frees it unfetched (psqlODBC has then received every row).
// Returns the rows fetched, all of them for a block of 0.
int driverAlone(SQLHDBC dbc, const std::vector<Bound> &bound, SQLULEN block)
{
    struct Column {
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };
    std::vector<Column> columns(bound.size());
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
    if (block == 0) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return kRows;
    }
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(block);
    ok(SQLSetStmtAttr(
        stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
    ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0));
    ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    ok(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
    for (size_t c = 0; c < columns.size(); ++c) {
        Column &col = columns[c];
        col.data.assign(static_cast<size_t>(bound[c].width) * block, 0);
        col.indicators.assign(block, 0);
        ok(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), bound[c].cType, col.data.data(),
            bound[c].width, col.indicators.data()));
    }
    int rows = 0;
    for (SQLRETURN rc; (rc = SQLFetch(stmt)) != SQL_NO_DATA;) {
        ok(rc);
        rows += static_cast<int>(fetched);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}

// The first reference: the floor under the query object.
constexpr auto kFloor = "as the query object binds, blocks of 512";

struct Variant {
    const char *label;
    const std::vector<Bound> *bound;
    SQLULEN block;
    std::vector<double> ms, cpuMs, ratios;
};

} // namespace

int main(int argc, char **argv)
{
    QString odbc;
    int runCount = kRuns;
    int alone = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--odbc" && i + 1 < argc)
            odbc = QString::fromUtf8(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runCount = std::max(1, std::atoi(argv[++i]));
        else if (a == "--alone" && i + 1 < argc)
            alone = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--odbc OPTIONS] [--alone N]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Variant> variants { { kFloor, &kAsQueryObject, 512, {}, {}, {} },
        { "every value as text, blocks of 512", &kAsText, 512, {}, {}, {} },
        { "every value as text, one block of 100,000", &kAsText, kRows, {}, {}, {} },
        { "the statement run, nothing fetched", &kAsText, 0, {}, {}, {} } };
    if (alone > static_cast<int>(variants.size())) {
        std::fprintf(stderr, "--alone: 0 to %zu\n", variants.size());
        return 2;
    }
    const bool queryObject = alone <= 0;
    if (alone > 0) variants = { variants[static_cast<size_t>(alone - 1)] };
    if (alone == 0) variants.clear();

    testdb::psql(QStringLiteral(
        "DROP TABLE IF EXISTS bench_linhas; "
        "CREATE TABLE bench_linhas (id integer PRIMARY KEY, nome varchar(60), "
        "valor numeric(15,2), quando timestamp(0)); "
        "INSERT INTO bench_linhas SELECT g, 'Cliente ' || g || ' São João', g * 1.25, "
        "timestamp '2026-01-01' + g * interval '1 minute' FROM generate_series(1, %1) g; "
        "ANALYZE bench_linhas")
                     .arg(kRows));

    testdb::HostConnection host(
        testdb::odbcAttributes() + (odbc.isEmpty() ? QString() : QStringLiteral(";") + odbc));
    db::Database database;
    database.setHandle(host.handle());

    bench::Runs runs(bench::grouped(kRows) + " rows"
        + (queryObject ? std::string() : std::string(", the driver alone: ") + variants[0].label));
    // The query object beside the floor it passes through: the driver fetching the same
    // statement into arrays bound as the query object binds them, nothing made of the values.
    // What is over 1 is the library's own.
    const bool overFloor = queryObject && !variants.empty();
    bench::Runs floor(bench::grouped(kRows) + " rows, over psqlODBC's floor (" + kFloor + ")",
        bench::Clock::Wall, "ratio");
    std::vector<double> cpuMs;
    int rows = kRows;
    try {
        for (int run = 0; run < runCount; ++run) {
            QElapsedTimer timer;
            double ms = 0;
            if (queryObject) {
                timer.start();
                const double cpu = bench::processCpuMs();
                db::Query query(database);
                query.setSql(QString::fromUtf8(kSelect));
                query.open();
                double sum = 0;
                for (query.first(); !query.eof(); query.next())
                    sum += query.fieldByName(QStringLiteral("valor")).asFloat();
                rows = query.recordCount();
                ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                cpuMs.push_back(bench::processCpuMs() - cpu);
                if (sum <= 0) return 1;
            }

            for (Variant &v : variants) {
                timer.start();
                const double cpu = bench::processCpuMs();
                if (driverAlone(host.handle(), *v.bound, v.block) != rows)
                    throw std::runtime_error("the driver alone fetched another count of rows");
                v.ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
                v.cpuMs.push_back(bench::processCpuMs() - cpu);
            }

            const std::vector<double> psql = bench::psqlTimings(
                QStringLiteral("\\o /dev/null\n%1;\n").arg(QString::fromUtf8(kSelect)));
            if (psql.size() != 1) throw std::runtime_error("psql did not time the statement");
            runs.add(queryObject ? ms : variants[0].ms.back(), psql.front());
            if (overFloor) floor.add(ms, variants[0].ms.back());
            for (Variant &v : variants)
                v.ratios.push_back(v.ms.back() / psql.front());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    database.setHandle(nullptr);

    std::printf("rows: %d (4 columns); %s beside psql's \\timing of the same statement%s%s\n", rows,
        queryObject ? "query object (psqlODBC, open + walk every row)" : "the driver alone",
        odbc.isEmpty() ? "" : "; psqlODBC options ", odbc.toUtf8().constData());
    if (queryObject)
        std::printf("query object: %.1f ms CPU median, %.1f ms worst\n", bench::median(cpuMs),
            bench::worst(cpuMs));
    if (!variants.empty())
        std::printf("the driver alone (the same statement through the same connection, nothing "
                    "made of the values; references, not the limit):\n");
    for (const Variant &v : variants)
        std::printf("  %s: %.1f ms median, %.1f ms worst, %.1f ms CPU median; %.2f of psql "
                    "(%.2f-%.2f)\n",
            v.label, bench::median(v.ms), bench::worst(v.ms), bench::median(v.cpuMs),
            bench::median(v.ratios), *std::min_element(v.ratios.begin(), v.ratios.end()),
            bench::worst(v.ratios));
    const bool ok = runs.print();
    return (!overFloor || floor.print()) && ok ? 0 : 1;
}

#pragma once
// Plan checks: a statement run under EXPLAIN ANALYZE in the states a working day leaves its
// tables in, and what its plan does that grows with the product of two tables.

#include "tests/support/database/TestDatabase.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace db {
class Query;
}

namespace testdb {

// The prefix that makes PostgreSQL run a statement and answer with its plan as JSON.
inline constexpr auto kExplainAnalyze = "EXPLAIN (ANALYZE, VERBOSE, BUFFERS, FORMAT JSON) ";

// The plan of a statement run under EXPLAIN (ANALYZE, FORMAT JSON): its top node, empty when
// the answer holds none.
QJsonObject explainedPlan(db::Query &q);

// What a plan run under EXPLAIN (ANALYZE, BUFFERS, FORMAT JSON) does that grows with the product
// of two tables: a scan run more than once that reads its table without the running row's value
// and takes more than a few rows or blocks a run (each run reads the table again: a repeated
// read of the company's one parameter row costs nothing); heap fetches past three times the
// rows the plan's tables hold, live or deleted (each deleted row fetched again at every run);
// and a nested loop whose outer side gave at least 100 times the rows its planner estimated,
// from a scan of a table of over 10,000 rows that gave 100 times its own estimate (the loop
// chosen for the rows believed: linear, and still a plan that rests on a wrong belief; an
// estimate too high is not one, a merge or a semi-join ending a scan early shows as much).
// `held` gives the rows a relation (schema.table) holds, live or deleted; `live` its live rows,
// which size the tables for the last rule (`held` when not given).
QStringList planFaults(const QJsonObject &plan, const std::function<double(const QString &)> &held,
    const std::function<double(const QString &)> &live = {});

// The rows a plan handed on, read and threw away, every loop of every node counted: a plan that
// scans a table once per key row touches their product, a sound one about what it reads.
double rowsTouched(const QJsonObject &plan);

// The relations (schema.table) a plan reads or writes.
QSet<QString> relationsOf(const QJsonObject &plan);

// The statistics of the tables' columns taken away, in the transaction, as a new installation
// has them: ANALYZE of an empty table keeps what statistics it had and makes none, so tables
// analysed only while empty have none (nor their purged rows). With none, the planner takes a
// look-up by the key and a whole scan of a table it believes empty as costing the same.
// `tables`: "schema.table, schema.table".
void forgetColumnStatistics(HostConnection &host, const QString &tables);

// The tables as never analysed nor vacuumed, in the transaction: no size recorded, no
// statistics of their columns (a table made by an upgrade and filled before the server's first
// analysis of it).
void forgetAnalysis(HostConnection &host, const QString &tables);

// The users' state of the work tables: rows that earlier days wrote (bookkeeping rows of orders
// of a past year and of their customers, key rows of earlier runs of this session), deleted by a
// purge while another connection held an older snapshot (a report, a backup, a host connection
// left in a transaction), and the tables analysed after the purge. The deleted rows stay until
// that snapshot ends, and a scan meets each of them again every time it runs. The orders of the
// second half never had a bookkeeping row.
class PurgedUnderAnOldSnapshot {
public:
    static constexpr int kFirst = 700001, kOrders = 8000, kCustomers = kOrders / 4;

    explicit PurgedUnderAnOldSnapshot(HostConnection &host);
    ~PurgedUnderAnOldSnapshot();
    PurgedUnderAnOldSnapshot(const PurgedUnderAnOldSnapshot &) = delete;
    PurgedUnderAnOldSnapshot &operator=(const PurgedUnderAnOldSnapshot &) = delete;

    // Whether the other connection still sees the rows as they were before the purge.
    bool held() { return old_->held(); }

    // The rows of `relation` (schema.table) deleted and still held.
    static double deleted(const QString &relation);

    // The rows `relation` holds for the statements of the host's connection, live or deleted.
    double held(const QString &relation);

private:
    HostConnection &host_;
    std::optional<OldSnapshot> old_;
};

// A state a working day leaves the work tables in (the tables the library fills and empties:
// the bookkeeping, the route rejections) and the session's key rows (velka_sessao.clausula_in),
// while the host's own tables carry the statistics of the night.
struct PlanState {
    enum Analysis {
        Fresh,        // analysed after they were filled
        EmptiedFirst, // emptied by DELETE and analysed, then filled with no new ANALYZE
        Never,        // never analysed nor vacuumed
    };
    const char *label;
    Analysis work;
    Analysis keys;
    bool columnStatistics; // of the work tables and the key rows, when analysed empty
    bool deadRows;         // earlier days' rows purged under an older snapshot (above)
};

// The day's states, each at the sizes the caller fills: fresh statistics; the bookkeeping, the
// key rows, or both, analysed empty then filled; never analysed; and dead rows under an older
// snapshot.
std::span<const PlanState> planStates();

// What a plan check fills, in the transaction of each state: the host's tables (then analysed,
// as the night does), the work tables and the key rows (analysed as the state says).
struct PlanFixture {
    QString work;     // the work tables, "schema.table, ..."
    QString fillHost; // SQL
    QString fillWork;
    QString fillKeys;
    QString host; // the host's tables it fills, analysed after the fill
};

// Runs `check` once in each of the day's states: the tables are emptied, put in the state and
// filled in a transaction of `host`, rolled back after the check. `held` (given to `check`)
// counts a relation's rows, those purged under the older snapshot included.
void inEveryPlanState(HostConnection &host, const PlanFixture &fixture,
    const std::function<void(const PlanState &, const std::function<double(const QString &)> &held)>
        &check);

} // namespace testdb

/*
 * Puts tables into several states of statistics and dead rows, and reads a statement's JSON plan
 * for work that grows with the product of two tables. inEveryPlanState empties, fills and analyses
 * the tables as each PlanState says, in a transaction it rolls back, and calls the caller's check
 * in between. That check gets a held callback to hand to planFaults, which needs row counts that
 * include rows purged under another connection's snapshot. Lists of tables are strings split on a
 * comma and one space, so they must be written exactly so.
 */
#include "tests/support/database/PlanCheck.h"

#include "db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace testdb {
namespace {

// The aliases a condition names as alias.column (a schema's function, velka.id_sessao(), names
// none; nor does a text between quotes).
QSet<QString> aliasesNamed(QString condition)
{
    static const QRegularExpression quoted(u"'(?:[^']|'')*'"_s);
    // The possessive *+ keeps the regex from giving back letters to satisfy the lookahead: without
    // it velka.id_sessao() would still match as velka.id_sessa, and velka would pass for an alias.
    static const QRegularExpression reference(
        uR"(\b([A-Za-z_][\w$]*)\.(?:"[^"]+"|[A-Za-z_][\w$]*+)(?!\s*\())"_s);
    condition.remove(quoted);
    QSet<QString> found;
    for (auto it = reference.globalMatch(condition); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// Whether a scan reads its table with the value of the row that runs it: an index condition
// (its own or its bitmap's) that names another alias than its own.
bool takesTheOuterRow(const QJsonObject &scan)
{
    // Only index conditions count: a Filter that names the outer row is applied after the rows are
    // read, so each run still reads them. For a scan with alias i, (i.numero = k.numero) names k
    // and gives true, while (i.numero = 7) gives false.
    QStringList conditions { scan.value(u"Index Cond"_s).toString() };
    std::function<void(const QJsonObject &)> bitmaps = [&](const QJsonObject &node) {
        for (const QJsonValue &child : node.value(u"Plans"_s).toArray()) {
            const QJsonObject c = child.toObject();
            // A bitmap heap scan has its conditions in the index scans below it, perhaps under a
            // BitmapAnd or BitmapOr, hence the recursion. Other children are not this scan's own
            // reads.
            if (!c.value(u"Node Type"_s).toString().startsWith(u"Bitmap"_s)) continue;
            conditions << c.value(u"Index Cond"_s).toString();
            bitmaps(c);
        }
    };
    bitmaps(scan);
    const QString own = scan.value(u"Alias"_s).toString();
    for (const QString &condition : conditions)
        for (const QString &alias : aliasesNamed(condition))
            if (alias != own) return true;
    return false;
}

void collectRelations(const QJsonObject &node, QSet<QString> &found)
{
    if (node.contains(u"Relation Name"_s))
        found.insert(
            node.value(u"Schema"_s).toString() + u'.' + node.value(u"Relation Name"_s).toString());
    for (const QJsonValue &child : node.value(u"Plans"_s).toArray())
        collectRelations(child.toObject(), found);
}

QString regclasses(const QString &tables)
{
    QStringList ids;
    // A name that does not exist makes the regclass cast fail, and the whole statement with it, so
    // a misspelt table cannot pass unnoticed.
    for (const QString &t : tables.split(u", "_s))
        ids << u"'%1'::regclass"_s.arg(t);
    return ids.join(u", "_s);
}

} // namespace

QJsonObject explainedPlan(db::Query &q)
{
    // Opening the query runs the statement, writes included, since ANALYZE executes it. PostgreSQL
    // answers with an array of one object whose Plan is the top node; an answer that is not such
    // JSON falls through the chain to an empty object.
    q.open();
    return QJsonDocument::fromJson(q.field(0).asString().toUtf8())
        .array()
        .at(0)
        .toObject()
        .value(u"Plan"_s)
        .toObject();
}

QStringList planFaults(const QJsonObject &plan, const std::function<double(const QString &)> &held,
    const std::function<double(const QString &)> &live)
{
    constexpr double kLargeTable = 10'000, kMisestimate = 100;
    const auto &liveRows = live ? live : held;
    // A node that gave at least kMisestimate times the rows a run its planner estimated (an
    // estimate too high is no such belief: a merge or a semi-join ending a scan early shows as
    // much).
    const auto underestimated = [](const QJsonObject &node) {
        // The floor of 1 keeps tiny estimates from counting as wrong at once: an estimate of 0 or
        // 1 needs 100 rows, one of 5 needs 500.
        return node.value(u"Actual Rows"_s).toDouble()
            >= kMisestimate * std::max(1.0, node.value(u"Plan Rows"_s).toDouble());
    };
    QStringList faults;
    double fetches = 0;
    QSet<QString> relations;
    std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        // PostgreSQL gives Actual Rows and the removed rows as averages a run, but Heap Fetches
        // and the block counts as totals, hence the divisions below: 1,000 fetches in 50 loops are
        // 20 a run. A node that never ran has 0 loops, raised to 1 to keep the division defined.
        const double loops = std::max(1.0, node.value(u"Actual Loops"_s).toDouble());
        fetches += node.value(u"Heap Fetches"_s).toDouble();
        if (node.contains(u"Relation Name"_s)) {
            const QString relation = node.value(u"Schema"_s).toString() + u'.'
                + node.value(u"Relation Name"_s).toString();
            relations.insert(relation);
            const double rows = node.value(u"Actual Rows"_s).toDouble()
                + node.value(u"Rows Removed by Filter"_s).toDouble()
                + node.value(u"Rows Removed by Index Recheck"_s).toDouble()
                + node.value(u"Heap Fetches"_s).toDouble() / loops;
            const double blocks = (node.value(u"Shared Hit Blocks"_s).toDouble()
                                      + node.value(u"Shared Read Blocks"_s).toDouble())
                / loops;
            if (loops > 1 && !takesTheOuterRow(node) && (rows > 10 || blocks > 10))
                faults << u"%1 on %2 run %3 times without the running row's value, %4 rows and "
                          u"%5 blocks a run"_s.arg(node.value(u"Node Type"_s).toString(), relation)
                              .arg(loops)
                              .arg(rows)
                              .arg(blocks);
        }
        // A nested loop run for rows that its planner believed at least a hundred times fewer,
        // on an outer side that scans a table of over kLargeTable rows for a hundredth of the
        // rows it gave: the loop was chosen for the rows believed, and runs once for each row
        // that came (linear, and still resting on a wrong belief).
        const QJsonArray children = node.value(u"Plans"_s).toArray();
        if (node.value(u"Node Type"_s).toString() == u"Nested Loop"_s && !children.isEmpty()) {
            const QJsonObject outer = children.at(0).toObject();
            if (underestimated(outer)) {
                QStringList large;
                std::function<void(const QJsonObject &)> scans = [&](const QJsonObject &n) {
                    if (n.contains(u"Relation Name"_s) && underestimated(n)) {
                        const QString r = n.value(u"Schema"_s).toString() + u'.'
                            + n.value(u"Relation Name"_s).toString();
                        // Looking in large first spares a second count of the same table, since
                        // liveRows may query the database.
                        if (!large.contains(r) && liveRows(r) > kLargeTable) large << r;
                    }
                    for (const QJsonValue &child : n.value(u"Plans"_s).toArray())
                        scans(child.toObject());
                };
                scans(outer);
                if (!large.isEmpty()) {
                    large.sort();
                    faults << u"Nested Loop over %1 rows a run, estimated %2, from %3 estimated "
                              u"as much too small"_s.arg(outer.value(u"Actual Rows"_s).toDouble())
                                  .arg(outer.value(u"Plan Rows"_s).toDouble())
                                  .arg(large.join(u", "_s));
                }
            }
        }
        for (const QJsonValue &child : children)
            walk(child.toObject());
    };
    walk(plan);
    double rows = 0;
    for (const QString &r : std::as_const(relations))
        rows += held(r);
    // Fetches are summed over the whole plan, so this is judged only after the walk. The 1,000
    // lets small tables pass: for 8,000 rows held the limit is 25,000.
    if (fetches > 3 * rows + 1000)
        faults << u"%1 heap fetches for the %2 rows its tables hold"_s.arg(fetches).arg(rows);
    return faults;
}

double rowsTouched(const QJsonObject &node)
{
    // A scan that returns 2 rows and filters out 998 in each of 500 loops adds 500,000. Each node
    // adds its own rows, so a row handed up through three nodes counts three times.
    double rows = node.value(u"Actual Rows"_s).toDouble()
        + node.value(u"Rows Removed by Filter"_s).toDouble()
        + node.value(u"Rows Removed by Join Filter"_s).toDouble();
    rows *= std::max(1.0, node.value(u"Actual Loops"_s).toDouble());
    for (const QJsonValue &child : node.value(u"Plans"_s).toArray())
        rows += rowsTouched(child.toObject());
    return rows;
}

QSet<QString> relationsOf(const QJsonObject &plan)
{
    QSet<QString> found;
    collectRelations(plan, found);
    return found;
}

void forgetColumnStatistics(HostConnection &host, const QString &tables)
{
    host.exec(u"DELETE FROM pg_statistic WHERE starelid IN (%1)"_s.arg(regclasses(tables)));
}

// A table never vacuumed nor analysed has no tuple count (-1) and no pages recorded: the planner
// then sizes it from its pages on disk, ten at the least.
void forgetAnalysis(HostConnection &host, const QString &tables)
{
    host.exec(u"UPDATE pg_class SET reltuples = -1, relpages = 0, relallvisible = 0 WHERE oid IN "
              u"(%1)"_s.arg(regclasses(tables)));
    forgetColumnStatistics(host, tables);
}

PurgedUnderAnOldSnapshot::PurgedUnderAnOldSnapshot(HostConnection &host)
    : host_(host)
{
    // The host must be in autocommit here, since another connection sees only committed rows.
    // Orders run from 700001 to 708000 and customers to 702000, four orders each; the bookkeeping
    // covers the first 4,000 orders, and the key rows are 4,000 numbers under each of three values
    // of chave.
    host_.exec(uR"(
INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, nome_fantazia, endereco, numero,
    bairro, cidade, uf, cep)
  SELECT %1 + g, 'Cliente ' || g, 'C ' || g, 'Rua', g::text, 'Centro', 'Curitiba', 'PR', '80000-000'
    FROM generate_series(0, %3 - 1) g;
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente,
    sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, situacao)
  SELECT %1 + g, 1, %1 + g % %3, 1, 1, current_date - 400 - g % 20, 1, 'F'
    FROM generate_series(0, %2 - 1) g;
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto,
    quantidade, valor_unitario)
  SELECT %1 + g, 1, 1, 10, 2.5 FROM generate_series(0, %2 - 1) g;
INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido,
    situacao_pedido, situacao_integracao, nome_arquivo)
  SELECT %1 + g, %1 + g, 'F', 'E', 'PED.txt' FROM generate_series(0, %2 / 2 - 1) g;
INSERT INTO velka_ven.cliente_integracao (id_cliente_integracao, codigo_cliente,
    situacao_integracao, nome_arquivo)
  SELECT %1 + g, %1 + g, 'E', 'CLI.txt' FROM generate_series(0, %3 - 1) g;
INSERT INTO velka.clausula_in (chave, numero)
  SELECT k, %1 + g FROM generate_series(0, %2 / 2 - 1) g, (VALUES (1), (7), (8)) v (k);
ANALYZE velka_fin.cliente, velka_ven.pedido, velka_ven.item_pedido;)"_s.arg(kFirst)
                   .arg(kOrders)
                   .arg(kCustomers));
    // Taken before the purge: with a snapshot begun later, the deleted rows could be cleared away
    // and the plans would have no dead rows to meet.
    old_.emplace(u"velka_ven.pedido_integracao"_s);
    host_.exec(u"DELETE FROM velka_ven.pedido_integracao WHERE id_pedido_integracao >= %1; "
               u"DELETE FROM velka_ven.cliente_integracao WHERE id_cliente_integracao >= %1; "
               u"DELETE FROM velka.clausula_in; ANALYZE velka_ven.pedido_integracao, "
               u"velka_ven.cliente_integracao, velka_sessao.clausula_in"_s.arg(kFirst));
}

PurgedUnderAnOldSnapshot::~PurgedUnderAnOldSnapshot()
{
    // The snapshot ends first, so it no longer holds the deleted rows when the tables are
    // analysed. The rollback ends a transaction the host may still have open, and autocommit makes
    // the cleanup last. Items go before orders and orders before customers. Rows numbered from
    // kFirst up all go, so other data must stay below 700001.
    old_.reset();
    host_.rollback();
    host_.setAutocommit(true);
    host_.exec(u"DELETE FROM velka_ven.item_pedido WHERE sequencial_pedido >= %1; "
               u"DELETE FROM velka_ven.pedido WHERE sequencial_pedido >= %1; "
               u"DELETE FROM velka_fin.cliente WHERE codigo_cliente >= %1; "
               u"ANALYZE velka_fin.cliente, velka_ven.pedido, velka_ven.item_pedido, "
               u"velka_ven.pedido_integracao, velka_ven.cliente_integracao, "
               u"velka_sessao.clausula_in"_s.arg(kFirst));
}

double PurgedUnderAnOldSnapshot::deleted(const QString &relation)
{
    // These figures must follow the constructor's inserts: 4,000, 2,000 and 12,000 rows. The
    // orders, items and customers it made are still live, hence 0 for them.
    if (relation == u"velka_ven.pedido_integracao"_s) return kOrders / 2;
    if (relation == u"velka_ven.cliente_integracao"_s) return kCustomers;
    if (relation == u"velka_sessao.clausula_in"_s) return 3 * (kOrders / 2);
    return 0;
}

double PurgedUnderAnOldSnapshot::held(const QString &relation)
{
    // count(*) sees live rows only, so the purged ones are added: 100 new rows in
    // pedido_integracao give 4,100.
    return host_.scalar(u"SELECT count(*) FROM %1"_s.arg(relation)).toDouble() + deleted(relation);
}

std::span<const PlanState> planStates()
{
    using A = PlanState::Analysis;
    // The states with dead rows must stay last: inEveryPlanState makes the purge at the first of
    // them and keeps it, so a state placed after them would meet the dead rows too. The array is
    // static because the returned span only points at it.
    static const PlanState states[] = {
        { "fresh statistics", A::Fresh, A::Fresh, true, false },
        { "the work tables analysed empty, then filled", A::EmptiedFirst, A::Fresh, true, false },
        { "the key rows analysed empty, then filled", A::Fresh, A::EmptiedFirst, true, false },
        { "both analysed empty, then filled", A::EmptiedFirst, A::EmptiedFirst, true, false },
        { "both analysed empty, then filled, no statistics of their columns", A::EmptiedFirst,
            A::EmptiedFirst, false, false },
        { "never analysed", A::Never, A::Never, false, false },
        { "dead rows under an older snapshot, both analysed after the purge", A::EmptiedFirst,
            A::EmptiedFirst, true, true },
        { "dead rows under an older snapshot, no statistics of the columns", A::EmptiedFirst,
            A::EmptiedFirst, false, true },
    };
    return states;
}

void inEveryPlanState(HostConnection &host, const PlanFixture &fixture,
    const std::function<void(const PlanState &, const std::function<double(const QString &)> &held)>
        &check)
{
    const QString keys = u"velka_sessao.clausula_in"_s;
    std::optional<PurgedUnderAnOldSnapshot> purged;
    for (const PlanState &state : planStates()) {
        SCOPED_TRACE(state.label);
        // Made while autocommit is still on, because the purge must be committed, and made once
        // for all the states that need it.
        if (state.deadRows && !purged) purged.emplace(host);
        host.setAutocommit(false);
        QStringList empty;
        for (const QString &t : (fixture.work + u", "_s + keys).split(u", "_s))
            empty << u"DELETE FROM %1"_s.arg(t);
        host.exec(empty.join(u"; "_s));
        QStringList emptied, fresh, never;
        for (const auto &[tables, analysis] :
            { std::pair(fixture.work, state.work), std::pair(keys, state.keys) })
            (analysis == PlanState::EmptiedFirst   ? emptied
                    : analysis == PlanState::Fresh ? fresh
                                                   : never)
                << tables;
        if (!emptied.isEmpty()) {
            host.exec(u"ANALYZE "_s + emptied.join(u", "_s));
            // columnStatistics matters only here: tables in the Never state lose theirs in any
            // case, and Fresh ones are analysed after the fill.
            if (!state.columnStatistics) forgetColumnStatistics(host, emptied.join(u", "_s));
        }
        host.exec(fixture.fillHost);
        host.exec(u"ANALYZE "_s + fixture.host);
        host.exec(fixture.fillWork);
        host.exec(fixture.fillKeys);
        if (!fresh.isEmpty()) host.exec(u"ANALYZE "_s + fresh.join(u", "_s));
        if (!never.isEmpty()) forgetAnalysis(host, never.join(u", "_s));
        const auto held = [&](const QString &relation) {
            return purged ? purged->held(relation)
                          : host.scalar(u"SELECT count(*) FROM %1"_s.arg(relation)).toDouble();
        };
        check(state, held);
        // If the snapshot had ended, the check might have run without the dead rows its label
        // promises. EXPECT_TRUE does not return, so the rollback below still runs.
        if (state.deadRows) {
            EXPECT_TRUE(purged->held());
        }
        // The rollback takes back the rows and the column statistics, but the row and page counts
        // that ANALYZE writes in pg_class are updated in place and stay, so the tables need the
        // ANALYZE at the end.
        host.rollback();
        host.setAutocommit(true);
    }
    // Ended before the last ANALYZE, so that the orders and customers it made are gone when the
    // tables are measured.
    purged.reset();
    // The statistics of the tables as they are again, for the tests after this one.
    host.exec(u"ANALYZE %1, %2, %3"_s.arg(fixture.work, keys, fixture.host));
}

} // namespace testdb

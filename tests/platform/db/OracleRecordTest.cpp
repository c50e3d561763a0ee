// The record of the Oracle texts of the statements a test program runs (db/OracleText.h), which
// the suite's Oracle checks read: every process's statements kept whole, a child process of the
// program beside its parent, and the statements a unit of work runs by itself.
#include "db/Database.h"
#include "db/OracleText.h"
#include "db/Query.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/database/OracleRecord.h"
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A statement of a batch's shape (a 250-row source, 250 markers bound), marked so that the test
// finds it and no other run's.
void runMarked(db::Database &d, const QString &mark)
{
    QList<QStringList> rows;
    for (int i = 0; i < 250; ++i)
        rows << QStringList { u":k%1"_s.arg(i) };
    db::Query q(d);
    q.setSql(u"SELECT '%1' AS marca, x.k FROM (%2) x"_s.arg(
        mark, d.dialect().rowsQuery(rows, { u"k"_s })));
    for (int i = 0; i < 250; ++i)
        q.param(u"k%1"_s.arg(i)).setInteger(i);
    q.open();
    ASSERT_EQ(q.recordCount(), 250);
}

// Run by the test below in a child process of this program, with its environment: the record's
// folder, and the parent's database and mark.
TEST(OracleRecordChild, DISABLED_RunsAStatementOfItsOwn)
{
    testdb::HostConnection host(testdb::odbcAttributes(qEnvironmentVariable("VK_RECORD_DATABASE")));
    db::Database d(u"OracleRecordChild"_s);
    d.setHandle(host.handle());
    runMarked(d, qEnvironmentVariable("VK_RECORD_MARK") + u"-child"_s);
}

TEST(OracleRecord, KeepsTheStatementsOfEveryProcessWhole)
{
    if (testdb::recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    const QString mark = u"registro-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    testdb::HostConnection host;
    db::Database d(u"OracleRecord"_s);
    d.setHandle(host.handle());
    runMarked(d, mark + u"-before"_s);
    qputenv("VK_RECORD_DATABASE", testdb::databaseName().toUtf8());
    qputenv("VK_RECORD_MARK", mark.toUtf8());
    childtest::expectPasses("OracleRecordChild.DISABLED_RunsAStatementOfItsOwn", 1);
    runMarked(d, mark + u"-after"_s);

    const testdb::Record record = testdb::recordOfThisProgram();
    const QStringList texts = record.texts();
    EXPECT_EQ(record.damaged.join(u'\n').toStdString(), "");
    struct Case {
        const char *label;
        const char *suffix;
    };
    const Case cases[] = {
        { "the parent's, before its child ran", "-before" },
        { "the child's", "-child" },
        { "the parent's, after its child ended", "-after" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString wanted = u"'"_s + mark + QLatin1String(c.suffix) + u"'"_s;
        const auto found = std::count_if(
            texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(wanted); });
        EXPECT_EQ(found, 1);
    }
}

// A unit of work runs its savepoints itself, outside any query: what each kind of unit sends is
// recorded as Oracle's dialect sends it, and PostgreSQL's RELEASE, which Oracle has not, is not
// recorded (nor sent on Oracle: the dialect gives none).
TEST(OracleRecord, HoldsWhatTheOracleDialectSendsForEachUnitOfWork)
{
    if (testdb::recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    // The units' steps, in order: '(' opens one inside the last still open, 'c' commits the
    // last, 'r' rolls it back, 'x' leaves it (destroyed without a commit), 'a' closes the
    // database and attaches the host's handle again (as DBSync does).
    struct Case {
        const char *label;
        bool inHostTransaction; // else the first unit owns the transaction
        const char *steps;
        QStringList sent;
    };
    const QString one = u"VK_UNIDADE_1"_s, two = u"VK_UNIDADE_2"_s;
    const QString open1 = u"SAVEPOINT "_s + one, open2 = u"SAVEPOINT "_s + two;
    const QString back1 = u"ROLLBACK TO SAVEPOINT "_s + one,
                  back2 = u"ROLLBACK TO SAVEPOINT "_s + two;
    const Case cases[] = {
        { "a unit owning the transaction, committed", false, "(c", {} },
        { "a unit owning the transaction, rolled back", false, "(r", {} },
        { "a unit inside the host's transaction, committed", true, "(c", { open1 } },
        { "a unit inside the host's transaction, rolled back", true, "(r", { open1, back1 } },
        { "a unit left without a commit", true, "(x", { open1, back1 } },
        { "nested units, both committed", true, "((cc", { open1, open2 } },
        { "nested units, the inner rolled back", true, "((rc", { open1, open2, back2 } },
        { "nested units, the inner committed and the outer rolled back", true, "((cr",
            { open1, open2, back1 } },
        { "nested units, both rolled back", true, "((rr", { open1, open2, back2, back1 } },
        { "nested units inside one that owns the transaction, the inner rolled back", false, "((rc",
            { open1, back1 } },
        // Oracle moves a savepoint whose name is taken again: the outer unit's must keep its own.
        // (Attaching reads the database's character set.)
        { "nested units, the inner begun after the handle was attached again", true, "(a(rr",
            { open1, db::Dialect::oracle().characterSetQuery(), open2, back2, back1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        testdb::HostConnection host;
        if (c.inHostTransaction) host.setAutocommit(false);
        db::Database d(u"OracleRecordUnits"_s);
        d.setHandle(host.handle());
        QStringList sent;
        const db::oracletext::Observer before
            = db::oracletext::setObserver([&](const QString &text) { sent << text; });
        std::vector<std::unique_ptr<db::UnitOfWork>> units;
        for (const char *step = c.steps; *step; ++step) {
            if (*step == '(') {
                units.push_back(std::make_unique<db::UnitOfWork>(d));
                continue;
            }
            if (*step == 'a') {
                d.close();
                d.setHandle(host.handle());
                continue;
            }
            if (*step == 'c') units.back()->commit();
            if (*step == 'r') units.back()->rollback();
            units.pop_back();
        }
        db::oracletext::setObserver(before);
        if (c.inHostTransaction) host.rollback();
        EXPECT_EQ(sent.join(u" | "_s).toStdString(), c.sent.join(u" | "_s).toStdString());
    }

    const testdb::Record record = testdb::recordOfThisProgram(testdb::recordFileOfThisProcess());
    EXPECT_EQ(record.damaged.join(u'\n').toStdString(), "");
    EXPECT_TRUE(record.texts().contains(u"ROLLBACK TO SAVEPOINT "_s + two));
    for (const QString &text : record.texts())
        EXPECT_FALSE(text.contains(u"RELEASE"_s)) << text.toStdString();
}

// A dialect's choice gives its own side and records the Oracle side as built at the caller's
// line, whichever database runs; on PostgreSQL its side is recorded in that Oracle form when it
// runs. A text the library hands to others is recorded as built where it was made.
TEST(OracleRecord, HoldsADialectsChoiceAsBuiltAtItsCallersLine)
{
    if (testdb::recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Case {
        const char *label;
        const db::Dialect &dialect;
        bool handedOver; // oracletext::built, not a choice
    };
    const Case cases[] = {
        { "a choice made on Oracle", db::Dialect::oracle(), false },
        { "a choice made on PostgreSQL", db::Dialect::postgresql(), false },
        { "a text handed to a caller", db::Dialect::postgresql(), true },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString oracle = u"BEGIN velka.p('%1-%2'); END;"_s.arg(mark).arg(++n);
        const QString postgresql = u"CALL velka.p('%1-%2')"_s.arg(mark).arg(n);
        const int line = __LINE__ + 2;
        const QString chosen
            = c.handedOver ? db::oracletext::built(oracle) : c.dialect.choose(oracle, postgresql);
        const bool onOracle = c.handedOver || c.dialect.kind() == db::Dialect::Kind::Oracle;
        EXPECT_EQ(chosen, onOracle ? oracle : postgresql);
        EXPECT_EQ(db::oracletext::render(chosen), oracle);
        const testdb::Record record
            = testdb::recordOfThisProgram(testdb::recordFileOfThisProcess());
        const auto found = std::count_if(
            record.lines.cbegin(), record.lines.cend(), [&](const testdb::RecordedText &r) {
                return r.built && r.text == oracle && r.line == line
                    && r.from.endsWith(u"tests/platform/db/OracleRecordTest.cpp"_s);
            });
        EXPECT_EQ(found, 1);
    }
}

// A choice of statements that differ in number between the databases: each Oracle statement is
// recorded as built at the caller's line, whichever database chose; the PostgreSQL ones are
// twinned with the Oracle ones only where both lists have as many.
TEST(OracleRecord, HoldsEachStatementOfAChoiceOfStatementsAsBuiltAtItsCallersLine)
{
    if (testdb::recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Case {
        const char *label;
        const db::Dialect &dialect;
        qsizetype postgresqlStatements;
    };
    const Case cases[] = {
        { "two statements on Oracle, one on PostgreSQL, chosen on Oracle", db::Dialect::oracle(),
            1 },
        { "the same, chosen on PostgreSQL", db::Dialect::postgresql(), 1 },
        { "two on each, chosen on PostgreSQL", db::Dialect::postgresql(), 2 },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++n;
        const QStringList oracle { u"DELETE FROM velka.t WHERE k = '%1-%2'"_s.arg(mark).arg(n),
            u"BEGIN velka.p('%1-%2'); END;"_s.arg(mark).arg(n) };
        QStringList postgresql { u"CALL velka.q('%1-%2')"_s.arg(mark).arg(n) };
        if (c.postgresqlStatements == 2) postgresql.prepend(oracle.first());
        const int line = __LINE__ + 1;
        const QStringList chosen = c.dialect.choose(oracle, postgresql);
        const bool onOracle = c.dialect.kind() == db::Dialect::Kind::Oracle;
        EXPECT_EQ(chosen, onOracle ? oracle : postgresql);
        // Twinned only statement for statement.
        EXPECT_EQ(db::oracletext::render(postgresql.last()),
            c.postgresqlStatements == 2 ? oracle.last() : postgresql.last());
        const testdb::Record record
            = testdb::recordOfThisProgram(testdb::recordFileOfThisProcess());
        for (const QString &text : oracle) {
            const auto found = std::count_if(
                record.lines.cbegin(), record.lines.cend(), [&](const testdb::RecordedText &r) {
                    return r.built && r.text == text && r.line == line
                        && r.from.endsWith(u"tests/platform/db/OracleRecordTest.cpp"_s);
                });
            EXPECT_EQ(found, 1) << text.toStdString();
        }
    }
}

// A text of no characters is NULL to Oracle: the record tells its marker from a text's and a
// NULL's, for the check's rules on what an empty text meets.
TEST(OracleRecord, MarksAnEmptyTextBoundApart)
{
    if (testdb::recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    const QString mark = u"vazio-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    testdb::HostConnection host;
    db::Database d(u"OracleRecordEmpty"_s);
    d.setHandle(host.handle());
    db::Query q(d);
    q.setSql(u"SELECT '%1' AS marca, CAST(:vazio AS VARCHAR(10)) AS a, "
             u"CAST(:cheio AS VARCHAR(10)) AS b, CAST(:nulo AS VARCHAR(10)) AS c, "
             u"CAST(:espaco AS VARCHAR(10)) AS e FROM velka.config_velka WHERE 1 = 0"_s.arg(mark));
    q.param(u"vazio"_s).setString(u""_s);
    q.param(u"cheio"_s).setString(u"x"_s);
    q.param(u"nulo"_s).setNull();
    q.param(u"espaco"_s).setString(u" "_s);
    q.open();
    const testdb::Record record = testdb::recordOfThisProgram(testdb::recordFileOfThisProcess());
    const auto line = std::find_if(record.lines.cbegin(), record.lines.cend(),
        [&](const testdb::RecordedText &r) { return r.text.contains(mark); });
    ASSERT_NE(line, record.lines.cend());
    const QMap<QString, QString> wanted { { u"vazio"_s, u"empty text"_s },
        { u"cheio"_s, u"text"_s }, { u"nulo"_s, u"text"_s }, { u"espaco"_s, u"text"_s } };
    EXPECT_EQ(line->binds, wanted);
}

// Each statement names the source file that wrote its text (where the call that set it stands,
// whichever compiler built the library), relative to the source tree: a test's own, under tests/,
// is told from the library's.
TEST(OracleRecord, NamesTheSourceFileThatWroteEachStatement)
{
    if (testdb::recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    const QString mark = u"origem-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    testdb::HostConnection host;
    host.setAutocommit(false);
    db::Database d(u"OracleRecordFrom"_s);
    d.setHandle(host.handle());
    const QString here = u"tests/platform/db/OracleRecordTest.cpp"_s;
    struct Case {
        const char *label;
        const char *suffix; // the mark's: the statement's own
        QString from;
    };
    const Case cases[] = {
        { "a text set here", "-set", here },
        { "a text written here a line at a time", "-add", here },
        { "a text kept prepared from here", "-prepared", here },
        { "a unit of work's savepoint, which the library writes", nullptr,
            u"platform/db/Database.cpp"_s },
    };
    {
        db::Query set(d);
        set.setSql(u"SELECT '%1-set' AS marca"_s.arg(mark));
        set.open();
        db::Query add(d);
        add.addSql(u"SELECT '%1-add'"_s.arg(mark));
        add.addSql(u"AS marca"_s);
        add.open();
        std::unique_ptr<db::Query> slot;
        db::prepared(slot, d, u"SELECT '%1-prepared' AS marca"_s.arg(mark)).open();
        db::UnitOfWork unit(d);
    }
    host.rollback();
    const testdb::Record record = testdb::recordOfThisProgram(testdb::recordFileOfThisProcess());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString wanted = c.suffix ? u"'"_s + mark + QLatin1String(c.suffix) + u"'"_s
                                        : u"SAVEPOINT VK_UNIDADE_1"_s;
        QStringList from;
        for (const testdb::RecordedText &r : record.lines)
            if (!r.built && r.text.contains(wanted)) from << r.from;
        ASSERT_FALSE(from.isEmpty());
        EXPECT_EQ(from.last(), c.from);
    }
}

} // namespace

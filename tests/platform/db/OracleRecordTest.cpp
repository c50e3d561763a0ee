// The record of the Oracle texts of the statements a test program runs (db/OracleText.h), which
// the suite's Oracle checks read: every process's statements kept whole, a child process of the
// program beside its parent, and the statements a unit of work runs by itself.
#include "db/Database.h"
#include "db/Query.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Record {
    QStringList texts;   // every statement recorded by this program's processes
    QStringList damaged; // lines that are no whole record
};

QString programName()
{
    return QFileInfo(QFileInfo(u"/proc/self/exe"_s).symLinkTarget()).fileName();
}

// The record of this program's processes only: another program may be writing its own now.
Record recordOfThisProgram(const QString &folder, const QString &onlyFile = {})
{
    Record out;
    const QRegularExpression ours(
        u"^"_s + QRegularExpression::escape(programName()) + u"(\\.\\d+)?\\.jsonl$"_s);
    const QStringList files
        = onlyFile.isEmpty() ? QDir(folder).entryList(QDir::Files) : QStringList { onlyFile };
    for (const QString &name : files) {
        if (!ours.match(name).hasMatch()) continue;
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        if (!data.isEmpty() && !data.endsWith('\n'))
            out.damaged << name + u": its last line has no end"_s;
        for (const QByteArray &line : data.split('\n')) {
            if (line.isEmpty()) continue;
            QJsonParseError error;
            const QJsonDocument json = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError
                || !json.object().value(u"text"_s).isString()) {
                out.damaged << name + u": "_s
                        + QString::fromLatin1(line.left(60).toPercentEncoding());
                continue;
            }
            out.texts << json.object().value(u"text"_s).toString();
        }
    }
    return out;
}

QString recordFolder()
{
    return qEnvironmentVariable("VK_ORACLE_SQL_DIR");
}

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
    if (recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    const QString mark = u"registro-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    testdb::HostConnection host;
    db::Database d(u"OracleRecord"_s);
    d.setHandle(host.handle());
    runMarked(d, mark + u"-before"_s);
    qputenv("VK_RECORD_DATABASE", testdb::databaseName().toUtf8());
    qputenv("VK_RECORD_MARK", mark.toUtf8());
    childtest::expectPasses("OracleRecordChild.DISABLED_RunsAStatementOfItsOwn", 1);
    runMarked(d, mark + u"-after"_s);

    const Record record = recordOfThisProgram(recordFolder());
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
        const auto found = std::count_if(record.texts.cbegin(), record.texts.cend(),
            [&](const QString &t) { return t.contains(wanted); });
        EXPECT_EQ(found, 1);
    }
}

// A unit of work inside the host's transaction runs its savepoints itself, outside any query:
// they are recorded as Oracle runs them, and PostgreSQL's RELEASE, which Oracle has not, is not.
TEST(OracleRecord, HoldsTheSavepointsOfAUnitOfWork)
{
    if (recordFolder().isEmpty()) GTEST_SKIP() << "VK_ORACLE_SQL_DIR is set by ctest only";
    testdb::HostConnection host;
    host.setAutocommit(false);
    db::Database d(u"OracleRecordUnits"_s);
    d.setHandle(host.handle());
    {
        db::UnitOfWork committed(d);
        committed.commit();
    }
    {
        db::UnitOfWork outer(d);
        db::UnitOfWork inner(d);
        inner.rollback();
        outer.rollback();
    }
    host.rollback();

    const Record record
        = recordOfThisProgram(recordFolder(), u"%1.%2.jsonl"_s.arg(programName()).arg(getpid()));
    EXPECT_EQ(record.damaged.join(u'\n').toStdString(), "");
    struct Case {
        const char *label;
        const char *text;
        bool recorded;
    };
    const Case cases[] = {
        { "a unit's savepoint", "SAVEPOINT VK_UNIDADE_1", true },
        { "a nested unit's savepoint", "SAVEPOINT VK_UNIDADE_2", true },
        { "a rollback to the nested unit's start", "ROLLBACK TO SAVEPOINT VK_UNIDADE_2", true },
        { "a rollback to the outer unit's start", "ROLLBACK TO SAVEPOINT VK_UNIDADE_1", true },
        { "PostgreSQL's release", "RELEASE SAVEPOINT VK_UNIDADE_1", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(record.texts.contains(QLatin1String(c.text)), c.recorded);
    }
}

} // namespace

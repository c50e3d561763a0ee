// The database component: attaching a host's connection without owning it, connecting by itself
// with the after-connect handler, and transactions.
#include "db/Database.h"
#include "db/OdbcTypes.h"
#include "db/Query.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/database/TestDatabase.h"

#include "tests/platform/db/ErrorKind.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

namespace {

int countRows(db::Database &d, const QString &table)
{
    db::Query q(d);
    q.setSql(u"SELECT count(*) AS n FROM "_s + table);
    q.open();
    return q.fieldByName(u"n"_s).asInteger();
}

class DatabaseTest : public ::testing::Test {
protected:
    // An independent session for the whole suite, for setting up and checking.
    static void SetUpTestSuite()
    {
        check = new testdb::HostConnection();
        check->exec(u"CREATE TABLE IF NOT EXISTS dt_linhas (id integer)"_s);
    }
    static void TearDownTestSuite() { delete std::exchange(check, nullptr); }
    void SetUp() override { check->exec(u"TRUNCATE dt_linhas"_s); }

    static inline testdb::HostConnection *check = nullptr;
};

TEST_F(DatabaseTest, AttachedHandleStaysTheHosts)
{
    testdb::HostConnection host;
    {
        db::Database d(u"Data_Base"_s);
        d.setHandle(host.handle());
        EXPECT_TRUE(d.attached());
        db::Query q(d);
        q.setSql(u"INSERT INTO dt_linhas VALUES (1)"_s);
        q.execSql();
        d.setHandle(nullptr);
        EXPECT_FALSE(d.connected());
        d.setHandle(host.handle());
        d.close(); // detaches, never disconnects
    }              // and destroying the component leaves it alone too
    EXPECT_EQ(host.scalar(u"SELECT count(*) FROM dt_linhas"_s), u"1"_s);
}

TEST_F(DatabaseTest, LibraryWorkRunsInsideTheHostsTransaction)
{
    testdb::HostConnection host;
    host.setAutocommit(false);
    host.exec(u"INSERT INTO dt_linhas VALUES (10)"_s);
    db::Database d;
    d.setHandle(host.handle());
    EXPECT_TRUE(d.inTransaction());
    db::Query q(d);
    q.setSql(u"INSERT INTO dt_linhas VALUES (:id)"_s);
    q.param(u"id"_s).setInteger(11);
    q.execSql();
    EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"0"_s); // not committed yet
    host.rollback();
    EXPECT_EQ(countRows(d, u"dt_linhas"_s), 0);
}

TEST_F(DatabaseTest, OwnTransactionsCommitAndRollBack)
{
    testdb::HostConnection host;
    db::Database d;
    d.setHandle(host.handle());
    EXPECT_FALSE(d.inTransaction());
    EXPECT_EQ(testdb::errorKind([&] { d.commit(); }), db::Error::Transaction);

    d.startTransaction();
    EXPECT_EQ(testdb::errorKind([&] { d.startTransaction(); }), db::Error::Transaction);
    db::Query q(d);
    q.setSql(u"INSERT INTO dt_linhas VALUES (1)"_s);
    q.execSql();
    d.rollback();
    EXPECT_FALSE(d.inTransaction());
    EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"0"_s);

    {
        db::UnitOfWork t(d);
        EXPECT_TRUE(t.ownTransaction());
        q.execSql();
        t.commit();
    }
    {
        db::UnitOfWork t(d);
        q.execSql();
    } // not committed: rolled back
    EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"1"_s);
}

TEST_F(DatabaseTest, TransactionGuardLeavesTheHostsTransactionAlone)
{
    testdb::HostConnection host;
    host.setAutocommit(false);
    db::Database d;
    d.setHandle(host.handle());
    {
        db::UnitOfWork t(d);
        EXPECT_FALSE(t.ownTransaction());
        db::Query q(d);
        q.setSql(u"INSERT INTO dt_linhas VALUES (1)"_s);
        q.execSql();
        t.commit(); // not its transaction: does nothing
    }
    EXPECT_TRUE(d.inTransaction());
    host.commit();
    EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"1"_s);
}

TEST_F(DatabaseTest, AUnitOfWorkInTheHostsTransactionLeavesTheHostsWorkToTheHost)
{
    // The host holds row 1, uncommitted; each unit adds its own rows from 10 on.
    const auto insert = [](db::Database &d, int id) {
        db::Query q(d);
        q.setSql(u"INSERT INTO dt_linhas VALUES (:id)"_s);
        q.param(u"id"_s).setInteger(id);
        q.execSql();
    };
    struct Case {
        const char *label;
        std::function<void(db::Database &)> work;
        const char *kept; // the unit's rows once the host committed
    };
    const Case cases[] = {
        { "committed",
            [&](db::Database &d) {
                db::UnitOfWork u(d);
                EXPECT_FALSE(u.ownTransaction());
                insert(d, 10);
                insert(d, 11);
                u.commit();
            },
            "1,10,11" },
        { "rolled back",
            [&](db::Database &d) {
                db::UnitOfWork u(d);
                insert(d, 10);
                u.rollback();
            },
            "1" },
        { "left without a commit",
            [&](db::Database &d) {
                db::UnitOfWork u(d);
                insert(d, 10);
            },
            "1" },
        { "a statement failing mid-way",
            [&](db::Database &d) {
                try {
                    db::UnitOfWork u(d);
                    insert(d, 10);
                    db::Query bad(d);
                    bad.setSql(u"INSERT INTO dt_linhas VALUES ('x')"_s);
                    bad.execSql();
                    insert(d, 11);
                    u.commit();
                } catch (const db::Error &) {
                }
            },
            "1" },
        { "nested, the inner one rolled back",
            [&](db::Database &d) {
                db::UnitOfWork outer(d);
                insert(d, 10);
                {
                    db::UnitOfWork inner(d);
                    insert(d, 11);
                }
                {
                    db::UnitOfWork inner(d);
                    insert(d, 12);
                    inner.commit();
                }
                outer.commit();
            },
            "1,10,12" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        check->exec(u"TRUNCATE dt_linhas"_s);
        testdb::HostConnection host;
        host.setAutocommit(false);
        host.exec(u"INSERT INTO dt_linhas VALUES (1)"_s);
        db::Database d;
        d.setHandle(host.handle());
        c.work(d);
        // Nothing committed by the unit, nor rolled back: the host's transaction is still open.
        EXPECT_TRUE(d.inTransaction());
        EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"0"_s);
        host.exec(u"INSERT INTO dt_linhas VALUES (2)"_s); // and still usable
        host.commit();
        EXPECT_EQ(check->scalar(u"SELECT string_agg(id::text, ',' ORDER BY id) FROM dt_linhas "
                                u"WHERE id <> 2"_s),
            QString::fromLatin1(c.kept));
        EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas WHERE id = 2"_s), u"1"_s);
    }
}

// A unit of one statement: in auto-commit nothing is begun (the statement commits itself, and
// fails whole), inside the host's transaction it is a savepoint that leaves the host's work alone.
TEST_F(DatabaseTest, AUnitOfOneStatementIsTheStatementsOwnTransaction)
{
    struct Case {
        const char *label;
        bool hostTransaction;
        const char *sql;
        bool commit;
        const char *kept;   // the rows once the host (if any) committed
        bool transactionIn; // the connection is in a transaction while the unit runs
    };
    const Case cases[] = {
        { "auto-commit, committed", false, "INSERT INTO dt_linhas VALUES (10), (11)", true, "10,11",
            false },
        { "auto-commit, left without a commit: the statement committed itself", false,
            "INSERT INTO dt_linhas VALUES (10), (11)", false, "10,11", false },
        { "auto-commit, failing mid-way: nothing", false,
            "INSERT INTO dt_linhas SELECT CASE WHEN g < 3 THEN g ELSE 1 / (g - g) END FROM "
            "generate_series(1, 4) g",
            true, "", false },
        { "the host's transaction, committed", true, "INSERT INTO dt_linhas VALUES (10)", true,
            "1,10", true },
        { "the host's transaction, left without a commit", true,
            "INSERT INTO dt_linhas VALUES (10)", false, "1", true },
        { "the host's transaction, failing mid-way", true,
            "INSERT INTO dt_linhas SELECT CASE WHEN g < 3 THEN g ELSE 1 / (g - g) END FROM "
            "generate_series(1, 4) g",
            true, "1", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        check->exec(u"TRUNCATE dt_linhas"_s);
        testdb::HostConnection host;
        if (c.hostTransaction) {
            host.setAutocommit(false);
            host.exec(u"INSERT INTO dt_linhas VALUES (1)"_s);
        }
        db::Database d;
        d.setHandle(host.handle());
        try {
            db::UnitOfWork u(d, db::UnitOfWork::OneStatement);
            EXPECT_FALSE(u.ownTransaction());
            EXPECT_EQ(d.inTransaction(), c.transactionIn);
            db::Query q(d);
            q.setSql(QString::fromLatin1(c.sql));
            q.execSql();
            if (c.commit) u.commit();
        } catch (const db::Error &) {
        }
        EXPECT_EQ(d.inTransaction(), c.hostTransaction);
        if (c.hostTransaction) {
            host.exec(u"INSERT INTO dt_linhas VALUES (2)"_s); // still usable
            host.commit();
        }
        EXPECT_EQ(check->scalar(u"SELECT COALESCE(string_agg(id::text, ',' ORDER BY id), '') "
                                u"FROM dt_linhas WHERE id <> 2"_s),
            QString::fromLatin1(c.kept));
    }
}

TEST_F(DatabaseTest, AFailedStatementDoesNotSpoilTheTransaction)
{
    testdb::HostConnection host;
    host.setAutocommit(false);
    db::Database d;
    d.setHandle(host.handle());
    db::Query q(d);
    q.setSql(u"INSERT INTO dt_linhas VALUES (1)"_s);
    q.execSql();
    q.setSql(u"SELECT no_such_column FROM dt_linhas"_s);
    EXPECT_EQ(testdb::errorKind([&] { q.open(); }), db::Error::Statement);
    q.setSql(u"INSERT INTO dt_linhas VALUES (2)"_s);
    q.execSql();
    host.commit();
    EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"2"_s);
}

// A row with a negative id is refused at COMMIT, by a deferred constraint trigger: the failure
// comes from the commit itself, after every statement went through.
constexpr auto kRecusaNoCommit = uR"(
    CREATE TABLE IF NOT EXISTS dt_adiado (id integer);
    CREATE OR REPLACE FUNCTION dt_recusa() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN IF NEW.id < 0 THEN RAISE EXCEPTION 'recusado no commit'; END IF; RETURN NULL; END $$;
    DROP TRIGGER IF EXISTS dt_recusa ON dt_adiado;
    CREATE CONSTRAINT TRIGGER dt_recusa AFTER INSERT ON dt_adiado
        DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION dt_recusa();
    TRUNCATE dt_adiado;)";

TEST_F(DatabaseTest, AFailedCommitLeavesTheConnectionAsItFoundIt)
{
    check->exec(QString::fromUtf16(kRecusaNoCommit));
    const auto insert = [](db::Database &d, int id) {
        db::Query q(d);
        q.setSql(u"INSERT INTO dt_adiado VALUES (:id)"_s);
        q.param(u"id"_s).setInteger(id);
        q.execSql();
    };
    struct Case {
        const char *label;
        bool hostTransaction;                     // the host's own auto-commit is off
        std::function<void(db::Database &)> work; // ends with the commit that fails
    };
    const Case cases[] = {
        { "the guard's own transaction", false,
            [&](db::Database &d) {
                db::UnitOfWork t(d);
                insert(d, -1);
                t.commit();
            } },
        { "started and committed by hand", false,
            [&](db::Database &d) {
                d.startTransaction();
                insert(d, -2);
                d.commit();
            } },
        { "committing the host's transaction", true,
            [&](db::Database &d) {
                insert(d, -3);
                d.commit();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        check->exec(u"TRUNCATE dt_adiado"_s);
        testdb::HostConnection host;
        host.setAutocommit(!c.hostTransaction);
        db::Database d;
        d.setHandle(host.handle());
        try {
            c.work(d);
            ADD_FAILURE() << "the commit went through";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::Error::Transaction);
            EXPECT_TRUE(e.diagnostics().toString().contains(u"recusado no commit"_s)) << e.what();
        }
        // The mode the connection had before, and no work of the failed unit left in it.
        EXPECT_EQ(d.inTransaction(), c.hostTransaction);
        EXPECT_EQ(host.scalar(u"SELECT count(*) FROM dt_adiado"_s), u"0"_s);

        // The next unit on the same connection records what another session then sees.
        {
            db::UnitOfWork t(d);
            EXPECT_EQ(t.ownTransaction(), !c.hostTransaction);
            insert(d, 7);
            t.commit();
        }
        if (c.hostTransaction) host.commit();
        EXPECT_EQ(check->scalar(u"SELECT string_agg(id::text, ',') FROM dt_adiado"_s), u"7"_s);
    }
}

TEST_F(DatabaseTest, RefusesAHandleThatIsNotAnOpenConnection)
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc); // allocated, never connected
    db::Database d;
    try {
        d.setHandle(dbc);
        FAIL() << "accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::Error::Handle);
        EXPECT_STREQ(e.what(), "Database handle owned by a different session");
    }
    EXPECT_FALSE(d.connected());
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

TEST_F(DatabaseTest, ConnectsByItselfAndRunsTheHandlerOnce)
{
    db::Database d(u"SelfConnected"_s);
    d.params() = testdb::params();
    int calls = 0;
    d.setAfterConnect([&](db::Database &self) {
        ++calls;
        db::Query q(self); // the handler's own statements run on the new connection
        q.setSql(self.dialect().procedureCall(u"VELKA.PKG_VELKA.SET_EMPRESA"_s, { u":e"_s }));
        q.param(u"e"_s).setFloat(9);
        q.execSql();
    });
    db::Query q(d); // the first query connects
    q.setSql(u"SELECT velka.pkg_velka__get_empresa() AS e FROM dual"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"e"_s).asInteger(), 9);
    q.open();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(d.attached());
    d.close();
    EXPECT_FALSE(d.connected());
}

// Run by the test below in a child process under LC_ALL=tr_TR.UTF-8: a desktop in Turkish, its C
// locale set as the host sets its own. There the letter i has no capital I, and unixODBC read a
// connection's "Driver=" as no keyword it knows (IM002); "DRIVER=" it reads in any locale.
TEST(TurkishDesktopChild, DISABLED_ConnectsByItself)
{
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "tr_TR.UTF-8 is missing: ./dev generates it";
    db::Database d(u"Turco"_s);
    d.params() = testdb::params();
    db::Query q(d);
    q.setSql(u"SELECT 1 AS um FROM dual"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"um"_s).asInteger(), 1);
}

TEST(TurkishDesktop, ConnectsByItself)
{
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "tr_TR.UTF-8");
    qputenv(testdb::kChildDatabase, testdb::databaseName().toUtf8());
    childtest::expectPasses("TurkishDesktopChild.DISABLED_ConnectsByItself", 1);
    qputenv("LC_ALL", before);
    qunsetenv(testdb::kChildDatabase);
}

// Run by the table below in a child process, under the VK_ODBC_TEXT it was given: a setting the
// library knows sends texts in its C type (VK_TEST_ODBC_TEXT_C), any other refuses both ways of
// connecting before anything is sent, naming the setting and the values the library takes.
TEST(OdbcTextChild, DISABLED_TakesOrRefusesTheSetting)
{
    const int wanted = qEnvironmentVariableIntValue("VK_TEST_ODBC_TEXT_C");
    testdb::HostConnection host;
    db::Database attached(u"Anexada"_s);
    db::Database own(u"Propria"_s);
    own.params() = testdb::params();
    if (wanted == 0) {
        const QString setting = qEnvironmentVariable("VK_ODBC_TEXT").trimmed();
        const std::function<void()> connects[]
            = { [&] { attached.setHandle(host.handle()); }, [&] { own.open(); } };
        for (const auto &connect : connects) {
            try {
                connect();
                ADD_FAILURE() << "connected under VK_ODBC_TEXT=" << setting.toStdString();
            } catch (const db::Error &e) {
                EXPECT_EQ(e.kind(), db::Error::State);
                for (const QString &named :
                    { u"\"%1\""_s.arg(setting), u"VK_ODBC_TEXT=utf8"_s, u"UTF-8"_s, u"vazia"_s })
                    EXPECT_TRUE(e.message().contains(named)) << e.message().toStdString();
            }
        }
        EXPECT_FALSE(attached.connected());
        EXPECT_FALSE(own.connected());
        return;
    }
    attached.setHandle(host.handle());
    short cType = 0;
    db::OdbcTypeSink previous;
    previous = db::setOdbcTypeSink([&](const db::OdbcTypeUse &use) {
        if (use.kind == db::OdbcTypeUse::Bind) cType = use.cType;
        if (previous) previous(use);
    });
    db::Query q(attached);
    q.setSql(u"SELECT CAST(:t AS varchar(10)) AS t FROM dual"_s);
    q.param(u"t"_s).setString(u"Ação"_s);
    q.open();
    db::setOdbcTypeSink(std::move(previous));
    EXPECT_EQ(cType, wanted);
    EXPECT_EQ(q.fieldByName(u"t"_s).asString(), u"Ação"_s);
}

// What IT staff may write in VK_ODBC_TEXT: UTF-8 in its usual spellings, or nothing; a value the
// library does not know is refused, not taken for the default.
TEST(OdbcTextSetting, EachValueIsTakenOrRefusedByName)
{
    struct Case {
        const char *label;
        const char *value; // nullptr: unset
        int cType;         // 0: refused
    };
    const Case cases[] = {
        { "unset: wide characters", nullptr, SQL_C_WCHAR },
        { "empty: wide characters", "", SQL_C_WCHAR },
        { "utf8", "utf8", SQL_C_CHAR },
        { "UTF8", "UTF8", SQL_C_CHAR },
        { "UTF-8", "UTF-8", SQL_C_CHAR },
        { "utf-8", "utf-8", SQL_C_CHAR },
        { "blanks pasted round it", " utf8 ", SQL_C_CHAR },
        { "Latin-1", "latin1", 0 },
        { "UTF-16", "utf16", 0 },
        { "a typo", "ut8", 0 },
        { "Oracle's name of the set, not the setting's", "AL32UTF8", 0 },
        { "UTF-8 with an underscore", "utf_8", 0 },
    };
    const QByteArray before = qgetenv("VK_ODBC_TEXT");
    const bool wasSet = qEnvironmentVariableIsSet("VK_ODBC_TEXT");
    qputenv(testdb::kChildDatabase, testdb::databaseName().toUtf8());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.value)
            qputenv("VK_ODBC_TEXT", c.value);
        else
            qunsetenv("VK_ODBC_TEXT");
        qputenv("VK_TEST_ODBC_TEXT_C", QByteArray::number(c.cType));
        childtest::expectPasses("OdbcTextChild.DISABLED_TakesOrRefusesTheSetting", 1);
    }
    if (wasSet)
        qputenv("VK_ODBC_TEXT", before);
    else
        qunsetenv("VK_ODBC_TEXT");
    qunsetenv("VK_TEST_ODBC_TEXT_C");
    qunsetenv(testdb::kChildDatabase);
}

TEST_F(DatabaseTest, AFailingHandlerLeavesNoConnection)
{
    db::Database d(u"Failing"_s);
    d.params() = testdb::params();
    d.setAfterConnect([](db::Database &self) {
        db::Query q(self);
        q.setSql(u"CALL velka.no_such_procedure()"_s);
        q.execSql();
    });
    EXPECT_EQ(testdb::errorKind([&] { d.open(); }), db::Error::Statement);
    EXPECT_FALSE(d.connected());
}

TEST_F(DatabaseTest, PasswordLoginsAreChecked)
{
    testdb::createPasswordRole(u"pw_dbtest"_s, u"Certa#123"_s);
    db::Database good(u"Good"_s);
    good.params() = testdb::params(u"pw_dbtest"_s, u"Certa#123"_s);
    EXPECT_NO_THROW(good.open());

    db::Database bad(u"Bad"_s);
    bad.params() = testdb::params(u"pw_dbtest"_s, u"errada"_s);
    try {
        bad.open();
        FAIL() << "wrong password accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::Error::Connect);
        EXPECT_TRUE(e.message().contains(u"password authentication failed"_s)) << e.what();
        EXPECT_FALSE(e.diagnostics().toString().contains(u"errada"_s));
    }
}

// The driver's message is read by what its buffer holds: psqlODBC counts a message's length in
// bytes of UTF-8, which for accented letters is more than the characters it writes, and the
// text read up to that length carried NULs after the message (a log row cut at the first); it
// also reports at most 511 without a buffer, and keeps at most 4,095 bytes of a message. A
// message it cut inside a character, or any in a locale other than UTF-8's, it handed over a
// byte to a character ("aÃ§Ã£o"): the message arrives in its letters, whole where the driver
// keeps it whole, otherwise cut between two characters, never inside one.
void expectMessagesInTheirLetters()
{
    struct Case {
        const char *label;
        QString raised; // the SQL expression of the message
        QString text;   // what it is
    };
    const QString e3000 = QString(3000, u'\u00e9');
    const Case cases[] = {
        { "a short plain message", u"'recusado'"_s, u"recusado"_s },
        { "a long plain message", u"repeat('x', 3000)"_s, QString(3000, u'x') },
        { "accented letters, a few", u"repeat('ação ', 20)"_s, u"ação "_s.repeated(20) },
        { "accented letters, past the first buffer's characters", u"repeat('é', 3000)"_s, e3000 },
        { "'a' and 3,000 é: the driver's cut falls inside one", u"'a' || repeat('é', 3000)"_s,
            u"a"_s + e3000 },
        { "'ação' 750 times", u"repeat('ação', 750)"_s, u"ação"_s.repeated(750) },
        { "'ação' 10,000 times", u"repeat('ação', 10000)"_s, u"ação"_s.repeated(10000) },
        { "emoji, four bytes each", u"repeat('😀', 1500)"_s, u"😀"_s.repeated(1500) },
        { "emoji after one letter", u"'a' || repeat('😀', 1500)"_s, u"a"_s + u"😀"_s.repeated(1500) },
        { "emoji after two letters", u"'ab' || repeat('😀', 1500)"_s,
            u"ab"_s + u"😀"_s.repeated(1500) },
    };
    testdb::HostConnection host;
    db::Database d(u"Mensagens"_s);
    d.setHandle(host.handle());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        db::Query q(d);
        q.setSql(u"DO $$ BEGIN RAISE EXCEPTION '%', "_s + c.raised + u"; END $$"_s);
        QString message = u"<the statement went through>"_s;
        try {
            q.execSql();
        } catch (const db::Error &e) {
            ASSERT_FALSE(e.diagnostics().records.empty());
            message = e.diagnostics().records.front().message;
        }
        EXPECT_FALSE(message.contains(QChar(0)));
        EXPECT_FALSE(message.contains(QChar::ReplacementCharacter));
        EXPECT_FALSE(message.contains(u"Ã"_s)) << message.left(80).toStdString();
        EXPECT_FALSE(!message.isEmpty() && message.back().isHighSurrogate());
        const qsizetype at = message.indexOf(c.text.left(1));
        ASSERT_GE(at, 0) << message.left(80).toStdString();
        // psqlODBC ends a message it keeps whole so.
        QString read = message.mid(at);
        if (read.endsWith(u";\nError while executing the query"_s)) read.chop(33);
        EXPECT_TRUE(c.text.startsWith(read)) << read.right(40).toStdString();
        // The driver keeps 4,095 bytes of a message, its words around it among them.
        if (c.text.toUtf8().size() < 4000) {
            EXPECT_EQ(read, c.text);
        } else {
            EXPECT_GE(read.toUtf8().size(), 4000) << read.size();
        }
    }
}

TEST_F(DatabaseTest, ADatabaseMessageIsReadWholeWhateverItsLetters)
{
    expectMessagesInTheirLetters();
}

// Run by the test below in a child process under LC_ALL=C, a host started without a locale of
// its own: the driver reads no message as UTF-8 there (it takes the locale's encoding once).
TEST(PlainCLocaleChild, DISABLED_ReadsDatabaseMessagesInTheirLetters)
{
    expectMessagesInTheirLetters();
}

TEST(PlainCLocale, ReadsDatabaseMessagesInTheirLetters)
{
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    qputenv(testdb::kChildDatabase, testdb::databaseName().toUtf8());
    childtest::expectPasses("PlainCLocaleChild.DISABLED_ReadsDatabaseMessagesInTheirLetters", 1);
    qputenv("LC_ALL", before);
    qunsetenv(testdb::kChildDatabase);
}

TEST_F(DatabaseTest, QueriesOfAFreedDatabaseFailCleanly)
{
    auto d = std::make_unique<db::Database>(u"Temporary"_s);
    db::Query q(*d);
    d.reset();
    EXPECT_EQ(testdb::errorKind([&] { q.database(); }), db::Error::State);
    q.setSql(u"SELECT 1"_s);
    EXPECT_EQ(testdb::errorKind([&] { q.open(); }), db::Error::State);
    EXPECT_EQ(db::Database::find(u"Temporary"_s), nullptr);
}

// Under psqlODBC's block reads every query is a cursor, and PostgreSQL plans a cursor for its
// first tenth unless told otherwise. The library reads each result whole, so on each connection
// it takes, the host's or its own, a cursor is planned as the whole result is: a table's rows in
// an order their index keeps but the table does not are read and sorted, not walked through the
// index as the first tenth would be.
TEST_F(DatabaseTest, ACursorIsPlannedForTheWholeResult)
{
    check->exec(u"DROP TABLE IF EXISTS dt_plano; CREATE TABLE dt_plano AS SELECT g AS id, (g * "
                u"7919) % 100000 AS v, "
                u"repeat('x', 200) AS t FROM generate_series(1, 100000) g; CREATE INDEX "
                u"dt_plano_v ON dt_plano (v); ANALYZE dt_plano"_s);
    const QString read = u"SELECT id, v FROM dt_plano ORDER BY v"_s;
    const auto plan = [](db::Database &d, const QString &sql) {
        db::Query q(d);
        q.setSql(u"EXPLAIN "_s + sql);
        q.open();
        return q.field(0).asString().section(u"  ("_s, 0, 0);
    };
    // The driver's own cursor, on a connection the library never took: the index.
    EXPECT_EQ(check->scalar(u"EXPLAIN DECLARE c CURSOR FOR "_s + read).section(u"  ("_s, 0, 0),
        u"Index Scan using dt_plano_v on dt_plano"_s);
    testdb::HostConnection host;
    db::Database attached(u"Anexada"_s);
    attached.setHandle(host.handle());
    db::Database own(u"Propria"_s);
    own.params() = testdb::params();
    own.open();
    for (db::Database *d : { &attached, &own }) {
        SCOPED_TRACE(d == &attached ? "the host's connection" : "the library's own");
        EXPECT_EQ(plan(*d, read), u"Sort"_s);
        EXPECT_EQ(plan(*d, u"DECLARE c CURSOR FOR "_s + read), u"Sort"_s);
    }
    // Once the library lets the host's handle go, the host's own cursors are planned as before.
    attached.setHandle(nullptr);
    EXPECT_EQ(host.scalar(u"EXPLAIN DECLARE c CURSOR FOR "_s + read).section(u"  ("_s, 0, 0),
        u"Index Scan using dt_plano_v on dt_plano"_s);
    check->exec(u"DROP TABLE dt_plano"_s);
}

bool autocommitOf(SQLHDBC dbc)
{
    SQLULEN mode = SQL_AUTOCOMMIT_OFF;
    SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &mode, 0, nullptr);
    return mode == SQL_AUTOCOMMIT_ON;
}

// A unit of work knows what it began from the connection as it found it: whatever the host does
// to the database component meanwhile (attaches its handle again, as DBSync does, or closes it),
// the unit ends on the connection it began on, and the host finds its auto-commit and its own
// transaction as they were. The host holds row 1 in its transaction when it has one; the unit
// writes row 10, and the host row 2 afterwards.
TEST_F(DatabaseTest, AUnitLeavesTheHostsConnectionAsLentWhateverTheHostCallsMeanwhile)
{
    enum class Host { Autocommit, Begin, AutocommitOff };
    enum class End { Commit, Rollback, Error };
    struct Meanwhile {
        const char *label;
        std::function<void(db::Database &, SQLHDBC)> call;
    };
    const Meanwhile meanwhile[] = {
        { "nothing", [](db::Database &, SQLHDBC) {} },
        { "DBSync's attaching again",
            [](db::Database &d, SQLHDBC h) {
                d.closeDataSets();
                d.close();
                d.setHandle(h);
                d.setHandle(nullptr);
                d.setHandle(h);
            } },
        { "closed", [](db::Database &d, SQLHDBC) { d.close(); } },
    };
    const std::pair<Host, const char *> hosts[] = {
        { Host::Autocommit, "the host in auto-commit" },
        { Host::Begin, "the host's own BEGIN before the unit" },
        { Host::AutocommitOff, "the host's transaction, auto-commit off" },
    };
    const std::pair<End, const char *> ends[] = { { End::Commit, "committed" },
        { End::Rollback, "rolled back" }, { End::Error, "an error" } };
    const QString rows = u"SELECT COALESCE(string_agg(id::text, ',' ORDER BY id), '') FROM "
                         u"dt_linhas"_s;
    for (const auto &[host, hostLabel] : hosts) {
        for (const Meanwhile &m : meanwhile) {
            for (const auto &[end, endLabel] : ends) {
                SCOPED_TRACE(std::string(hostLabel) + ", " + m.label + ", " + endLabel);
                check->exec(u"TRUNCATE dt_linhas"_s);
                testdb::HostConnection h;
                if (host == Host::Begin) h.exec(u"BEGIN"_s);
                if (host == Host::AutocommitOff) h.setAutocommit(false);
                if (host != Host::Autocommit) h.exec(u"INSERT INTO dt_linhas VALUES (1)"_s);
                db::Database d;
                d.setHandle(h.handle());
                try {
                    db::UnitOfWork u(d);
                    EXPECT_EQ(u.ownTransaction(), host == Host::Autocommit);
                    db::Query q(d);
                    q.setSql(u"INSERT INTO dt_linhas VALUES (10)"_s);
                    q.execSql();
                    m.call(d, h.handle());
                    if (end == End::Error) {
                        db::Query bad(d); // on a closed component, its connecting fails
                        bad.setSql(u"INSERT INTO dt_linhas VALUES ('x')"_s);
                        bad.execSql();
                    }
                    if (end == End::Commit) u.commit();
                    if (end == End::Rollback) u.rollback();
                } catch (const db::Error &e) {
                    EXPECT_EQ(end, End::Error) << e.what();
                }
                const bool kept = end == End::Commit;
                EXPECT_EQ(autocommitOf(h.handle()), host != Host::AutocommitOff);
                if (host == Host::Autocommit) {
                    EXPECT_EQ(check->scalar(rows), kept ? u"10"_s : u""_s);
                    // Nothing of the host's sits in a transaction nobody commits.
                    h.exec(u"INSERT INTO dt_linhas VALUES (2)"_s);
                    EXPECT_EQ(check->scalar(rows), kept ? u"2,10"_s : u"2"_s);
                    continue;
                }
                // The host's transaction still open, its row and the unit's not committed, and
                // still the host's to use and end.
                EXPECT_EQ(check->scalar(rows), u""_s);
                h.exec(u"INSERT INTO dt_linhas VALUES (2)"_s);
                if (host == Host::Begin)
                    h.exec(u"COMMIT"_s);
                else
                    h.commit();
                EXPECT_EQ(check->scalar(rows), kept ? u"1,2,10"_s : u"1,2"_s);
            }
        }
    }
}

// A unit on the component's own connection, closed under it (and a new one made, which may get
// the same handle): its work went with the connection, and its commit says so.
TEST_F(DatabaseTest, AUnitWhoseOwnConnectionWasClosedSaysNothingWasWritten)
{
    db::Database d(u"Propria"_s);
    d.params() = testdb::params();
    for (const bool reopened : { false, true }) {
        SCOPED_TRACE(reopened ? "connected again" : "left closed");
        check->exec(u"TRUNCATE dt_linhas"_s);
        {
            db::UnitOfWork u(d);
            EXPECT_TRUE(u.ownTransaction());
            db::Query q(d);
            q.setSql(u"INSERT INTO dt_linhas VALUES (10)"_s);
            q.execSql();
            d.close();
            if (reopened) d.open();
            EXPECT_EQ(testdb::errorKind([&] { u.commit(); }), db::Error::Transaction);
        }
        EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"0"_s);
        if (reopened) {
            EXPECT_FALSE(d.inTransaction());
            db::UnitOfWork u(d);
            db::Query q(d);
            q.setSql(u"INSERT INTO dt_linhas VALUES (11)"_s);
            q.execSql();
            u.commit();
            EXPECT_EQ(check->scalar(u"SELECT count(*) FROM dt_linhas"_s), u"1"_s);
        }
        d.close();
    }
}

// The library plans its cursors for their whole result while it holds the host's handle; once it
// lets the handle go, every setting of the host's session reads as the host had it, and the
// host's own cursors are planned as before.
TEST_F(DatabaseTest, TheHostsSessionReadsAsLentOnceTheLibraryLetsItGo)
{
    struct Before {
        const char *label;
        const char *sql; // the host's own, before it lends the handle
    };
    const Before befores[] = {
        { "the server's default", nullptr },
        { "the host's own value", "SET cursor_tuple_fraction = 0.25" },
        { "the host's value of 1", "SET cursor_tuple_fraction = 1" },
        { "the role's default", "SET ROLE velka_user" }, // any other setting of the session's
    };
    struct LetGo {
        const char *label;
        std::function<void(std::unique_ptr<db::Database> &, SQLHDBC)> call;
    };
    const LetGo letGos[] = {
        { "detached", [](auto &d, SQLHDBC) { d->setHandle(nullptr); } },
        { "closed", [](auto &d, SQLHDBC) { d->close(); } },
        { "destroyed", [](auto &d, SQLHDBC) { d.reset(); } },
        { "DBSync's attaching again, then destroyed",
            [](auto &d, SQLHDBC h) {
                d->close();
                d->setHandle(h);
                d->setHandle(nullptr);
                d->setHandle(h);
                d.reset();
            } },
        { "another handle attached",
            [](auto &d, SQLHDBC) {
                testdb::HostConnection other;
                d->setHandle(other.handle());
                d->setHandle(nullptr);
            } },
    };
    enum class Tx { None, CommittedAfter, RolledBackAfter };
    const std::pair<Tx, const char *> txs[] = {
        { Tx::None, "auto-commit" },
        { Tx::CommittedAfter, "inside the host's transaction, committed after" },
        { Tx::RolledBackAfter, "inside the host's transaction, rolled back after" },
    };
    for (const Before &b : befores) {
        for (const LetGo &l : letGos) {
            for (const auto &[tx, txLabel] : txs) {
                SCOPED_TRACE(std::string(b.label) + ", " + l.label + ", " + txLabel);
                testdb::HostConnection host;
                if (b.sql) host.exec(QString::fromLatin1(b.sql));
                const QString lent = host.sessionSettings();
                const QString fraction = host.scalar(u"SHOW cursor_tuple_fraction"_s);
                if (tx != Tx::None) host.setAutocommit(false);
                auto d = std::make_unique<db::Database>(u"Anexada"_s);
                d->setHandle(host.handle());
                EXPECT_EQ(host.scalar(u"SHOW cursor_tuple_fraction"_s), u"1"_s);
                l.call(d, host.handle());
                EXPECT_EQ(host.sessionSettings(), lent);
                if (tx == Tx::CommittedAfter) host.commit();
                if (tx == Tx::RolledBackAfter) host.rollback();
                host.setAutocommit(true);
                EXPECT_EQ(host.sessionSettings(), lent);
                EXPECT_EQ(host.scalar(u"SHOW cursor_tuple_fraction"_s), fraction);
            }
        }
    }
}

// What the host sets on its session while the library holds it is the host's, and stays.
TEST_F(DatabaseTest, ASettingTheHostMadeMeanwhileStaysTheHosts)
{
    testdb::HostConnection host;
    db::Database d(u"Anexada"_s);
    d.setHandle(host.handle());
    host.exec(u"SET cursor_tuple_fraction = 0.5"_s);
    d.setHandle(nullptr);
    EXPECT_EQ(host.scalar(u"SHOW cursor_tuple_fraction"_s), u"0.5"_s);
}

} // namespace

/*
 * Gives a test process its PostgreSQL database and the connections to work on it. The first call
 * that needs the server runs cluster(), which starts or joins it through a script, copies the
 * template into a database named after the process and registers the clean-up for exit; later
 * calls read the stored result. SQL then goes through psql or through the raw ODBC handles of
 * HostConnection, on which OldSnapshot builds its long transaction. OwnerTransaction instead
 * borrows a handle that someone else opened.
 */
#include "tests/support/database/TestDatabase.h"

#include "tests/support/database/OracleTypes.h"
#include "text/CNumeric.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <errno.h>
#include <mutex>
#include <stdexcept>

namespace testdb {
namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// Waits up to three minutes for the script. The output is trimmed because cluster() compares it
// with the bare word "started", which a trailing newline would spoil.
QString runScript(const QString &command)
{
    QProcess p;
    p.start(QStringLiteral(VK_TEST_CLUSTER_SCRIPT), { command, QStringLiteral(VK_TEST_BUILD_DIR) });
    if (!p.waitForFinished(180'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("testcluster.sh %1 failed: %2")
                 .arg(command, QString::fromLocal8Bit(p.readAllStandardError())));
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

void stopCluster()
{
    runScript(QStringLiteral("stop"));
}

QString runPsql(const QString &socket, const QString &sql, const QString &database)
{
    QProcess p;
    // -X leaves out the user's psqlrc and -qAt prints bare values, so a one-value query returns
    // just that value.
    p.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-qAt"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socket, QStringLiteral("-p"),
            QStringLiteral("5432"), QStringLiteral("-U"), QStringLiteral("postgres"),
            QStringLiteral("-d"), database, QStringLiteral("-c"), sql });
    if (!p.waitForFinished(60'000) || p.exitCode() != 0)
        fail(QStringLiteral("psql failed on \"%1\": %2")
                 .arg(sql, QString::fromUtf8(p.readAllStandardError())));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct Cluster {
    QString socket;
    QString database;
};

const Cluster &cluster();

// Registered before main: the binds and fetches of every test are held to Oracle's driver.
[[maybe_unused]] const bool oracleTypesHeld = (holdToOracleTypes(), true);

// A shared cluster outlives the run: its databases go with their executables.
void dropDatabase()
{
    // An exception leaving an exit handler would call std::terminate, so a failed drop just leaves
    // the database behind. The statement runs from postgres because a session cannot drop the
    // database it is connected to.
    try {
        runPsql(cluster().socket,
            QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(cluster().database),
            QStringLiteral("postgres"));
    } catch (const std::exception &) {
    }
}

const Cluster &cluster()
{
    // Constructed before the exit handlers are registered, so it is destroyed after they have run
    // and dropDatabase() can still read it.
    static Cluster c;
    static std::once_flag once;
    std::call_once(once, [] {
        // Under ctest the fixture has started it; by hand we start it and stop it at exit.
        if (runScript(QStringLiteral("start")) == u"started") std::atexit(stopCluster);
        QFile location(QStringLiteral(VK_TEST_BUILD_DIR "/pgtest.location"));
        if (!location.open(QIODevice::ReadOnly))
            fail(QStringLiteral("no pgtest.location in the build folder"));
        c.socket = QString::fromLocal8Bit(location.readAll()).trimmed() + QStringLiteral("/socket");
        // A child process of a test works on its parent's rows (kChildDatabase).
        if (const QByteArray parent = qgetenv(kChildDatabase); !parent.isEmpty()) {
            c.database = QString::fromUtf8(parent);
            return;
        }
        // The process id in the name: two runs of one build folder share the cluster.
        c.database = QStringLiteral("t_%1_%2")
                         .arg(QString::fromLocal8Bit(program_invocation_short_name).toLower())
                         .arg(QCoreApplication::applicationPid());
        // A program DbTests with process id 4711 gets t_dbtests_4711. The quotes let the name hold
        // characters such as a hyphen, which a bare SQL identifier cannot.
        const QString quoted = u'"' + c.database + u'"';
        // CREATE DATABASE can collide with another executable copying the same template.
        for (int attempt = 0;; ++attempt) {
            // Attempts 0 to 10 make eleven tries with ten pauses of 200 ms, about two seconds of
            // waiting before the last error goes to the caller.
            try {
                runPsql(c.socket,
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted),
                    QStringLiteral("postgres"));
                // A separate psql run: statements in one -c string share a transaction, and CREATE
                // DATABASE refuses to run inside one.
                runPsql(c.socket,
                    QStringLiteral("CREATE DATABASE %1 TEMPLATE vk_template").arg(quoted),
                    QStringLiteral("postgres"));
                // Exit handlers run in reverse order of registration, so this drop comes before
                // stopCluster(), while the server still answers. A failed creation registers
                // nothing.
                std::atexit(dropDatabase);
                break;
            } catch (const std::exception &) {
                if (attempt == 10) throw;
                QThread::msleep(200);
            }
        }
    });
    return c;
}

// The type and h must name the handle that holds the diagnostics: after a failed allocation that
// is the parent, since the new handle does not exist. SQL_SUCCESS_WITH_INFO passes as success.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char *what)
{
    if (SQL_SUCCEEDED(rc)) return;
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    fail(QStringLiteral("%1: [%2] %3")
             .arg(QLatin1String(what), QString::fromLatin1(reinterpret_cast<char *>(state)),
                 QString::fromUtf8(reinterpret_cast<char *>(text))));
}

} // namespace

QString socketDir()
{
    return cluster().socket;
}

QString databaseName()
{
    return cluster().database;
}

QString odbcAttributes(const QString &database, Reads reads)
{
    // CommLog=0: Debian registers the driver with its communication log on, a file per process
    // in /tmp.
    return QStringLiteral(
        "DRIVER={PostgreSQL Unicode};Servername=%1;Port=5432;Database=%2;CommLog=0%3")
        .arg(socketDir(), database,
            reads == Reads::InBlocks ? u';' + QLatin1String(kBlockReads) : QString());
}

db::Params params(const QString &user, const QString &password)
{
    db::Params p;
    p.setValue(QStringLiteral("ODBC CONNECTION"), odbcAttributes());
    p.setValue(QStringLiteral("USER NAME"), user);
    if (!password.isEmpty()) p.setValue(QStringLiteral("PASSWORD"), password);
    return p;
}

QString psql(const QString &sql, const QString &database)
{
    return runPsql(cluster().socket, sql, database);
}

// Can be called again for the same role: the DO block creates it if missing, while ALTER ROLE and
// GRANT run each time, so the last password counts. The name stands both as a string and as a bare
// identifier, so it must be a plain lower-case word.
void createPasswordRole(const QString &name, const QString &password)
{
    QString literal = password;
    literal.replace(u'\'', QStringLiteral("''"));
    // Both values go in through one arg() call, so a %1 inside the password is not replaced. After
    // the doubling above, the password it's is sent as 'it''s'.
    psql(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
        "CREATE ROLE %1 LOGIN; END IF; END $$; ALTER ROLE %1 PASSWORD '%2'; GRANT velka_user, "
        "password_login TO %1")
             .arg(name, literal));
}

void createApplicationRole(const QString &name)
{
    psql(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') "
                        "THEN CREATE ROLE %1 LOGIN; END IF; END $$; GRANT velka_user TO %1")
             .arg(name));
}

HostConnection::HostConnection(const QString &attributes, const QString &user)
{
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), SQL_HANDLE_ENV, nullptr, "env");
    // Has to come before the connection handle is allocated, since the driver manager refuses that
    // on an environment without a declared version.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, "dbc");
    const QByteArray conn = (attributes + QStringLiteral(";UID=") + user).toUtf8();
    check(SQLDriverConnect(m_dbc, nullptr,
              reinterpret_cast<SQLCHAR *>(const_cast<char *>(conn.constData())), SQL_NTS, nullptr,
              0, nullptr, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, m_dbc, "connect");
}

HostConnection::~HostConnection()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

void HostConnection::exec(const QString &sql)
{
    execOn(m_dbc, sql);
}

void HostConnection::execOn(SQLHDBC dbc, const QString &sql)
{
    SQLHSTMT stmt = nullptr;
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "stmt");
    const QByteArray text = sql.toUtf8();
    const SQLRETURN rc = SQLExecDirect(
        stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())), SQL_NTS);
    // An UPDATE or DELETE that touches no row returns SQL_NO_DATA, which counts as success here.
    // On an error check() must read the diagnostics first, because they go away with the statement
    // handle.
    if (rc != SQL_NO_DATA) {
        try {
            check(rc, SQL_HANDLE_STMT, stmt, "exec");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

QString HostConnection::sessionSettings()
{
    return scalar(QStringLiteral("SELECT string_agg(name || '=' || setting, ',' ORDER BY name) "
                                 "FROM pg_settings WHERE source = 'session'"));
}

QString HostConnection::scalar(const QString &sql)
{
    // A check compares the server's text ("1.5000"), not psqlODBC's in the desktop's locale.
    const text::CNumericScope cNumbers;
    SQLHSTMT stmt = nullptr;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt), SQL_HANDLE_DBC, m_dbc, "stmt");
    const QByteArray text = sql.toUtf8();
    QString out;
    SQLRETURN rc = SQLExecDirect(
        stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())), SQL_NTS);
    if (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLFetch(stmt))) {
        char buf[4096] = {};
        SQLLEN ind = 0;
        if (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind))
            && ind != SQL_NULL_DATA)
            out = QString::fromUtf8(buf);
    } else if (!SQL_SUCCEEDED(rc)) {
        try {
            check(rc, SQL_HANDLE_STMT, stmt, "query");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
}

void HostConnection::setAutocommit(bool on)
{
    check(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, m_dbc, "autocommit");
}

void HostConnection::commit()
{
    check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_dbc, "commit");
}

void HostConnection::rollback()
{
    check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, m_dbc, "rollback");
}

OldSnapshot::OldSnapshot(const QString &table, const QString &attributes)
    : m_connection(attributes)
    , m_table(table)
{
    // Run while auto-commit is still on, so the setting is committed at once; inside an open
    // transaction the rollback in take() would undo it. Auto-commit goes off afterwards so that
    // the read in take() leaves its transaction open.
    m_connection.exec(QStringLiteral(
        "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    m_connection.setAutocommit(false);
    take();
}

// A connection in a transaction does not disconnect: ended first.
OldSnapshot::~OldSnapshot()
{
    try {
        end();
    } catch (const std::exception &) {
    }
}

bool OldSnapshot::held()
{
    // With three rows at take() and one deleted since by another connection, the old snapshot
    // still counts 3 and matches. After end() this query would open a new snapshot, so the answer
    // no longer speaks for the old one.
    return m_connection.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(m_table)) == m_seen;
}

void OldSnapshot::end()
{
    m_connection.rollback();
}

void OldSnapshot::take()
{
    m_connection.rollback();
    // The snapshot is taken at the transaction's first read.
    m_seen = m_connection.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(m_table));
}

OwnerTransaction::OwnerTransaction(SQLHDBC dbc, const QString &ownRow)
    : m_dbc(dbc)
{
    SQLSetConnectAttr(
        m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    // Auto-commit is already off, so this statement opens the transaction that end() completes.
    // The connection stays the caller's and must outlive this object.
    HostConnection::execOn(m_dbc, ownRow);
}

OwnerTransaction::~OwnerTransaction()
{
    if (m_open) end(SQL_ROLLBACK);
}

void OwnerTransaction::end(short completion)
{
    // Cleared so that the destructor does not roll back after an explicit commit or rollback. The
    // transaction is completed before auto-commit returns, because switching it on with one open
    // would commit it.
    m_open = false;
    SQLEndTran(SQL_HANDLE_DBC, m_dbc, completion);
    SQLSetConnectAttr(
        m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

} // namespace testdb

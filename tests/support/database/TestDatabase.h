#pragma once
// Test access to the private PostgreSQL cluster. Under ctest the cluster is the run's fixture;
// a test executable started by hand starts one itself and stops it when it exits. Each test
// executable works in its own database, made fresh from the schema template on first use, so
// test executables can run in parallel.
//
// Connections go through psqlODBC, as a user's would. Members of the role "password_login" log
// in with a password; every other role is trusted.

#include "db/DbParams.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

namespace testdb {

QString socketDir();
// This executable's database ("t_" + executable name + process id), created on first call and
// dropped at exit.
QString databaseName();
// Set in a child process's environment: the database it works in, its parent's (not made or
// dropped by the child).
constexpr const char *kChildDatabase = "VK_TEST_PARENT_DATABASE";

// How psqlODBC hands a query's rows over: in blocks of 2,000 as they are read (UseDeclareFetch,
// as a PostgreSQL data source of the host sets it, docs/install.md), or the whole result before
// the first row (the driver's default).
enum class Reads { InBlocks, Whole };
constexpr const char *kBlockReads = "UseDeclareFetch=1;Fetch=2000";

// ODBC connection attributes for a database of the cluster.
QString odbcAttributes(const QString &database = databaseName(), Reads reads = Reads::InBlocks);
// Parameters from which a db::Database connects by itself.
db::Params params(const QString &user = QStringLiteral("postgres"), const QString &password = {});

// Runs SQL through psql (an independent client) and returns its unaligned output, trimmed.
// Throws std::runtime_error with psql's message when it fails.
QString psql(const QString &sql, const QString &database = databaseName());

// A login role with a password, member of velka_user and of password_login.
void createPasswordRole(const QString &name, const QString &password);

// A login role without a password and without superuser rights, member of velka_user: the
// rights the application has.
void createApplicationRole(const QString &name);

// A connection opened the way the host opens its own: raw ODBC, owned by the test, logged in as
// `user` (trusted unless a member of password_login).
class HostConnection {
public:
    explicit HostConnection(const QString &attributes = odbcAttributes(),
        const QString &user = QStringLiteral("postgres"));
    ~HostConnection();
    HostConnection(const HostConnection &) = delete;
    HostConnection &operator=(const HostConnection &) = delete;

    SQLHDBC handle() const { return m_dbc; }
    void exec(const QString &sql);
    static void execOn(SQLHDBC dbc, const QString &sql); // on any open connection
    QString scalar(const QString &sql); // first column of the first row, "" for NULL or none
    // The settings the session made, as PostgreSQL lists them ("name=value,..." by name).
    QString sessionSettings();
    void setAutocommit(bool on);
    void commit();
    void rollback();

private:
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
};

// Another connection idle in a REPEATABLE READ transaction that has read `table` (a user's
// report, a backup, a host connection left in a transaction): the rows deleted anywhere after it
// was taken stay until it ends, and every scan that meets them visits them again.
class OldSnapshot {
public:
    explicit OldSnapshot(const QString &table, const QString &attributes = odbcAttributes());
    ~OldSnapshot();
    OldSnapshot(const OldSnapshot &) = delete;
    OldSnapshot &operator=(const OldSnapshot &) = delete;
    // Whether it still sees the rows `table` held when it was taken.
    bool held();
    // Ended: the rows only it kept are VACUUM's to take. take() takes a new one.
    void end();
    void take();

private:
    HostConnection m_connection;
    QString m_table;
    QString m_seen;
};

// The host's own transaction on a connection the library works on: auto-commit turned off by
// the host and not through the library, and `ownRow` (an INSERT) run in it. Rolled back at the
// end unless committed.
class OwnerTransaction {
public:
    OwnerTransaction(SQLHDBC dbc, const QString &ownRow);
    ~OwnerTransaction();
    OwnerTransaction(const OwnerTransaction &) = delete;
    OwnerTransaction &operator=(const OwnerTransaction &) = delete;
    void commit() { end(SQL_COMMIT); }
    void rollback() { end(SQL_ROLLBACK); }

private:
    void end(short completion);
    SQLHDBC m_dbc;
    bool m_open = true;
};

} // namespace testdb

#pragma once
// The database component through which queries run ("Data_Base" in the library).
//
// Two ways to be connected:
//  - attached: setHandle() hands it a connection that someone else opened (the host's SQLHDBC).
//    The handle stays the owner's: this class never disconnects or frees it, and detaching
//    (setHandle(nullptr), another handle, close() or the destructor) leaves it open and usable by
//    its owner, its session setting as the owner had it (Dialect::sessionSetting). Statements
//    then run inside whatever transaction the owner holds on it.
//  - self-connected: open() (or the first query) connects from params(), see
//    odbcConnectionString(), and then runs the after-connect handler. Such a connection is owned
//    and closed by close() or the destructor.
//
// Failures raise db::Error carrying the driver's message unchanged.

#include "db/DbError.h"
#include "db/DbParams.h"
#include "db/Dialect.h"

#include <QObject>
#include <QString>

#include <sqltypes.h>

#include <functional>
#include <vector>

namespace db {

class DataSet;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(
        const QString &databaseName = QStringLiteral("Data_Base"), QObject *parent = nullptr);
    ~Database() override;

    // The live component of that name (names match without regard to case); nullptr if none.
    static Database *find(const QString &databaseName);

    const QString &databaseName() const { return m_name; }
    Params &params() { return m_params; }
    const Params &params() const { return m_params; }

    // The connection in use (attached or own); nullptr when not connected.
    SQLHDBC handle() const { return m_dbc; }
    // Attaches a connection opened by someone else, after closing an own one; nullptr detaches.
    // Throws Error(Handle) "Database handle owned by a different session" for a handle that is
    // not an open connection, Error(Handle) for a database whose dialect we do not know, and
    // Error(State) for a VK_ODBC_TEXT setting the library does not know (see Query.cpp).
    void setHandle(SQLHDBC handle);
    bool attached() const { return m_dbc && !m_owned; }
    bool connected() const { return m_dbc != nullptr; }

    // Connects from params() unless already connected, then runs the after-connect handler.
    // When the handler throws, the new connection is closed again and the error propagates.
    void open();
    // Closes the datasets, then disconnects an own connection or detaches an attached one.
    void close();
    // Closes the queries and lets go of their prepared statements.
    void closeDataSets();

    using Handler = std::function<void(Database &)>;
    void setAfterConnect(Handler handler) { m_afterConnect = std::move(handler); }

    // The connection's dialect; throws Error(State) when not connected.
    const Dialect &dialect() const;
    // The database's character set, read once when the connection is made or attached
    // (Dialect::characterSetQuery): what a text's bytes are counted in against a limit of the
    // database's (Dialect::textBindLimit). UTF-8 when the database did not say.
    const CharacterSet &characterSet() const { return m_characterSet; }

    // Transactions on the connection in use. The connection is in a transaction while its
    // auto-commit is off, whoever turned it off. startTransaction() turns it off and the
    // commit or rollback that ends it turns it on again (on the handle it was started on, even
    // after the handle was attached again); ending a transaction that the owner of an attached
    // handle started leaves the owner's mode as it was. A commit that fails rolls the
    // transaction back and gives the connection back in that same mode before it throws, so no
    // later work lands in a transaction nobody will commit. Write paths use UnitOfWork, which
    // never ends a transaction it did not begin.
    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();

    // The connection in use, connecting by itself first when needed (what a query calls).
    SQLHDBC ensureConnected();

private:
    friend class Query;
    void registerDataSet(DataSet *query);
    void unregisterDataSet(DataSet *query);
    void dropStatements();
    void disconnectOwn();
    void takeSession(SQLHDBC dbc, const Dialect &dialect);
    void giveSessionBack();
    void endTransaction(short completion);
    void endTransactionOn(SQLHDBC dbc, short completion, bool backToAutocommit);
    friend class UnitOfWork;

    QString m_name;
    Params m_params;
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    bool m_owned = false;
    // Counts the own connections let go: a unit begun on one knows it is gone, even when a new
    // connection gets the same handle.
    quint64 m_ownClosed = 0;
    SQLHDBC m_startedOn = nullptr; // the handle startTransaction() turned auto-commit off on
    const Dialect *m_dialect = nullptr;
    CharacterSet m_characterSet;
    Handler m_afterConnect;
    std::vector<DataSet *> m_dataSets;
    int m_savepoints = 0; // savepoints of open units, for their names
    // The session setting an attached handle had before the library's (Dialect::
    // sessionSettingState), while the library's stands on it; empty when nothing was set.
    QStringList m_settingBefore;
};

// One unit of work, the only way the library's write paths group their statements: its own
// transaction when the connection is in none, else a savepoint inside the transaction its owner
// holds (the host's: auto-commit off, or on PostgreSQL a BEGIN of the host's under auto-commit),
// so the owner's own work is never committed or rolled back by ours. What the unit is, and the
// handle it is on, it knows from the connection's state when it began, whatever happens to the
// database meanwhile (closed, the handle attached again): commit() commits its own transaction
// and gives the connection back in auto-commit (a commit the server refuses rolls it back and
// gives the connection back in auto-commit before it throws) or releases the savepoint;
// rollback() and the destructor, when commit() was not reached, roll back to where the unit
// began. On an own connection closed meanwhile its work is gone: commit() throws
// Error(Transaction), rollback() has nothing left to undo. Units nest.
// A unit of one statement (OneStatement) begins nothing when the connection is in auto-commit:
// the statement is its own transaction there, all or nothing, and commits itself; inside the
// owner's transaction it is a savepoint as any unit. Its commit and rollback then do nothing.
class UnitOfWork {
public:
    enum Scope { Statements, OneStatement };
    explicit UnitOfWork(Database &database, Scope scope = Statements);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork &) = delete;
    UnitOfWork &operator=(const UnitOfWork &) = delete;

    // True when the unit began the connection's transaction (and so its commit commits).
    bool ownTransaction() const { return m_own; }
    void commit();
    void rollback();

private:
    void exec(const QString &sql); // a statement both databases run
    void release();                // the dialect's end of a savepoint (none on Oracle)
    void run(const QString &sql);
    bool inOwnersBlock(const QString &savepoint); // the savepoint taken: a BEGIN of the owner's
    bool connectionLives() const;
    void ended();

    Database &m_database;
    SQLHDBC m_dbc = nullptr;            // the connection the unit began on
    const Dialect *m_dialect = nullptr; // and its dialect
    bool m_attached = false;            // the owner's handle, not the database's own connection
    quint64 m_ownClosed = 0;            // Database::m_ownClosed when it began
    QString m_savepoint;                // empty for an own transaction
    bool m_own = false;
    bool m_open = false;
    bool m_alone = false; // one statement in auto-commit: nothing begun, nothing to end
};

// The ODBC connection string for a parameter list (see docs/database.md):
//   "ODBC CONNECTION"  attributes used as they stand (e.g. "DRIVER=...;Servername=...")
//   "SERVER NAME"      DSN=, when there is no "ODBC CONNECTION"
//   "USER NAME"        UID=
//   "PASSWORD"         PWD=
// It holds the password: never log or show it.
QString odbcConnectionString(const Params &params);

} // namespace db

#include "db/Database.h"

#include "db/DataSet.h"
#include "db/Odbc_p.h"
#include "db/OracleText.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

namespace db {
namespace {

std::vector<Database *> &registry()
{
    static std::vector<Database *> all;
    return all;
}

// A connection-string value, braced when it holds characters that end or open one.
QString attributeValue(const QString &v)
{
    if (!v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') && v.trimmed() == v) return v;
    QString escaped = v;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

constexpr SQLULEN kLoginTimeoutSeconds = 30;

// With TZ unset, glibc checks /etc/localtime's status at every local-to-UTC conversion, which a
// fetch of many dates and timestamps makes once per value; naming the same zone file spares it.
void nameTheLocalZone()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
    });
}

// The first row of a statement of the library's own on the connection (no query: no handler or
// data set hears of it), `columns` short texts; empty when it cannot be read.
QStringList readRow(SQLHDBC dbc, const QString &sql, int columns)
{
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return {};
    QStringList row;
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS))
        && SQL_SUCCEEDED(SQLFetch(stmt))) {
        for (int column = 1; column <= columns; ++column) {
            SQLWCHAR value[128] = {};
            SQLLEN length = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR,
                    value, sizeof value, &length))) {
                row.clear();
                break;
            }
            row << (length > 0 ? odbc::fromWide(value,
                        std::min<SQLLEN>(length, sizeof value - sizeof(SQLWCHAR))
                            / static_cast<SQLLEN>(sizeof(SQLWCHAR)))
                               : QString());
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return row;
}

// A statement of the library's own on the connection, as readRow's; whether it went through.
bool runOwn(SQLHDBC dbc, const QString &sql)
{
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return false;
    const SQLRETURN rc = SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
}

// The database's character set. UTF-8 when it cannot be read.
CharacterSet readCharacterSet(SQLHDBC dbc, const Dialect &dialect)
{
    const QString sql = dialect.characterSetQuery();
    oracletext::ranStatement(dialect, sql); // the suite's Oracle checks only
    const QString name = readRow(dbc, sql, 1).value(0);
    return name.trimmed().isEmpty() ? CharacterSet() : CharacterSet::named(dialect.kind(), name);
}

} // namespace

QString odbcConnectionString(const Params &params)
{
    QStringList parts;
    const QString odbc = params.value(QStringLiteral("ODBC CONNECTION")).trimmed();
    if (!odbc.isEmpty())
        parts << (odbc.endsWith(u';') ? odbc.chopped(1) : odbc);
    else if (const QString server = params.value(QStringLiteral("SERVER NAME")); !server.isEmpty())
        parts << QStringLiteral("DSN=") + attributeValue(server);
    if (const QString user = params.value(QStringLiteral("USER NAME")); !user.isEmpty())
        parts << QStringLiteral("UID=") + attributeValue(user);
    if (params.contains(QStringLiteral("PASSWORD")))
        parts << QStringLiteral("PWD=") + attributeValue(params.value(QStringLiteral("PASSWORD")));
    return parts.join(u';');
}

Database::Database(const QString &databaseName, QObject *parent)
    : QObject(parent)
    , m_name(databaseName)
{
    registry().push_back(this);
}

Database::~Database()
{
    auto &all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    closeDataSets();
    giveSessionBack();
    disconnectOwn();
}

Database *Database::find(const QString &databaseName)
{
    for (Database *d : registry()) {
        if (d->m_name.compare(databaseName, Qt::CaseInsensitive) == 0) return d;
    }
    return nullptr;
}

void Database::registerDataSet(DataSet *query)
{
    m_dataSets.push_back(query);
}

void Database::unregisterDataSet(DataSet *query)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), query), m_dataSets.end());
}

void Database::closeDataSets()
{
    const auto sets = m_dataSets; // close() may change the list
    for (DataSet *q : sets)
        q->close();
    dropStatements();
}

// Statements belong to the connection they were made on: let go before it goes or changes.
void Database::dropStatements()
{
    for (DataSet *q : m_dataSets)
        q->dropStatement();
}

void Database::disconnectOwn()
{
    if (m_owned && m_dbc) {
        // Whatever transaction is open on an own connection is the library's (a unit's cut
        // short): a connection in one refuses to disconnect.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        if (m_startedOn == m_dbc) m_startedOn = nullptr;
        ++m_ownClosed;
    }
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = nullptr;
    if (m_owned) m_dbc = nullptr;
    m_owned = false;
}

// The dialect's setting of each connection the library takes (Dialect::sessionSetting), by a
// statement of its own, as the character set's. On a lent handle the setting found is kept to
// be put back (giveSessionBack); one that cannot be read is not changed. A connection that
// refuses the setting works as it was.
void Database::takeSession(SQLHDBC dbc, const Dialect &dialect)
{
    m_settingBefore.clear();
    const QString set = dialect.sessionSetting();
    if (set.isEmpty()) return;
    if (m_owned) {
        runOwn(dbc, set);
        return;
    }
    const QStringList before = readRow(dbc, dialect.sessionSettingState(), 2);
    if (before.size() != 2 || before.at(0) == dialect.sessionSettingMade()) return;
    if (runOwn(dbc, set)) m_settingBefore = before;
}

// The session setting of the attached handle as it was found, before the library lets the
// handle go. A setting the owner changed meanwhile (or undid with a rollback of the transaction
// it was made in) is the owner's, and stays.
void Database::giveSessionBack()
{
    if (m_owned || !m_dbc || !m_dialect || m_settingBefore.isEmpty()) return;
    const QStringList before = std::exchange(m_settingBefore, {});
    if (readRow(m_dbc, m_dialect->sessionSettingState(), 2).value(0)
        == m_dialect->sessionSettingMade())
        runOwn(m_dbc, m_dialect->sessionSettingRestore(before));
}

void Database::setHandle(SQLHDBC handle)
{
    if (handle == m_dbc && !m_owned) return;
    if (m_owned) close();
    // The previous attached handle, if any, is given back as it was lent: it is not ours. A unit
    // of work open on it ends there (UnitOfWork), whatever is attached meanwhile.
    dropStatements();
    giveSessionBack();
    m_dbc = nullptr;
    m_dialect = nullptr;
    m_characterSet = {};
    if (!handle) return;
    if (m_startedOn != handle) m_startedOn = nullptr;
    nameTheLocalZone();
    odbc::textsAsUtf8(); // an unknown setting refuses the connection before anything is sent
    const QString dbms = odbc::dbmsName(handle);
    if (dbms.isEmpty())
        throw Error(Error::Handle, QStringLiteral("Database handle owned by a different session"));
    const Dialect *dialect = Dialect::forDbmsName(dbms);
    if (!dialect)
        throw Error(Error::Handle,
            QStringLiteral(
                "A biblioteca não trabalha com o banco de dados %1 (somente Oracle e PostgreSQL).")
                .arg(dbms));
    m_dbc = handle;
    m_dialect = dialect;
    m_characterSet = readCharacterSet(handle, *dialect);
    takeSession(handle, *dialect);
}

void Database::open()
{
    if (m_dbc) return;
    nameTheLocalZone();
    odbc::textsAsUtf8(); // an unknown setting refuses the connection before it is made
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    const auto fail = [&](SQLSMALLINT type, SQLHANDLE h, const QString &what) {
        try {
            odbc::raise(Error::Connect, type, h, what);
        } catch (...) {
            if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
            throw;
        }
    };
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw Error(Error::Connect,
            QStringLiteral("Não foi possível iniciar o acesso ODBC ao banco de dados. Verifique a "
                           "instalação do unixODBC."));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        fail(SQL_HANDLE_ENV, env,
            QStringLiteral("Não foi possível criar uma conexão ODBC com o banco de dados."));
    SQLSetConnectAttr(
        dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    if (m_params.value(QStringLiteral("OPEN MODE"))
            .compare(QStringLiteral("READ ONLY"), Qt::CaseInsensitive)
        == 0)
        SQLSetConnectAttr(
            dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    const QString connection = odbcConnectionString(m_params);
    const SQLRETURN rc = SQLDriverConnectW(
        dbc, nullptr, odbc::wide(connection), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_DBC, dbc,
            QStringLiteral("Não foi possível conectar ao banco de dados \"%1\".").arg(m_name));
    const QString dbms = odbc::dbmsName(dbc);
    const Dialect *dialect = Dialect::forDbmsName(dbms);
    if (!dialect) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw Error(Error::Connect,
            QStringLiteral(
                "A biblioteca não trabalha com o banco de dados %1 (somente Oracle e PostgreSQL).")
                .arg(dbms));
    }
    m_env = env;
    m_dbc = dbc;
    m_owned = true;
    m_dialect = dialect;
    m_characterSet = readCharacterSet(dbc, *dialect);
    takeSession(dbc, *dialect);
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            // A session without its role or company is not one to keep using.
            close();
            throw;
        }
    }
}

void Database::close()
{
    closeDataSets();
    if (m_owned)
        disconnectOwn();
    else
        giveSessionBack();
    m_dbc = nullptr;
    m_dialect = nullptr;
    m_characterSet = {};
}

SQLHDBC Database::ensureConnected()
{
    if (!m_dbc) open();
    return m_dbc;
}

const Dialect &Database::dialect() const
{
    if (!m_dialect)
        throw Error(Error::State,
            QStringLiteral("O banco de dados \"%1\" não está conectado.").arg(m_name));
    return *m_dialect;
}

bool Database::inTransaction() const
{
    if (!m_dbc) return false;
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)))
        odbc::raise(Error::Transaction, SQL_HANDLE_DBC, m_dbc,
            QStringLiteral("Não foi possível ler o modo de transação da conexão."));
    return autocommit == SQL_AUTOCOMMIT_OFF;
}

void Database::startTransaction()
{
    ensureConnected();
    if (inTransaction())
        throw Error(
            Error::Transaction, QStringLiteral("Já há uma transação em andamento nesta conexão."));
    odbc::check(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        Error::Transaction, SQL_HANDLE_DBC, m_dbc,
        QStringLiteral("Não foi possível iniciar a transação."));
    m_startedOn = m_dbc;
}

void Database::endTransaction(short completion)
{
    if (!inTransaction())
        throw Error(
            Error::Transaction, QStringLiteral("Não há transação em andamento nesta conexão."));
    const bool own = m_startedOn == m_dbc;
    if (own) m_startedOn = nullptr;
    endTransactionOn(m_dbc, completion, own);
}

// Ends the transaction on `dbc`, the connection in use or the one a unit of work began on;
// backToAutocommit for a transaction begun in auto-commit by the library.
void Database::endTransactionOn(SQLHDBC dbc, short completion, bool backToAutocommit)
{
    std::exception_ptr failure;
    try {
        odbc::check(SQLEndTran(SQL_HANDLE_DBC, dbc, completion), Error::Transaction, SQL_HANDLE_DBC,
            dbc,
            completion == SQL_COMMIT
                ? QStringLiteral("Não foi possível confirmar a transação; nada dela foi gravado.")
                : QStringLiteral("Não foi possível desfazer a transação."));
    } catch (const Error &) {
        failure = std::current_exception();
        // A commit the server refused (a deferred constraint, a lost serialisation) must not
        // leave the unit's work pending: every later unit would run inside it and record nothing.
        if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    }
    // A driver that drops prepared statements at the end of a transaction says so.
    SQLUSMALLINT behaviour = SQL_CB_PRESERVE;
    if (dbc == m_dbc
        && (!SQL_SUCCEEDED(SQLGetInfo(dbc,
                completion == SQL_COMMIT ? SQL_CURSOR_COMMIT_BEHAVIOR
                                         : SQL_CURSOR_ROLLBACK_BEHAVIOR,
                &behaviour, sizeof behaviour, nullptr))
            || behaviour == SQL_CB_DELETE))
        dropStatements();
    // Whatever the outcome, our own transaction gives the connection back in auto-commit, as we
    // found it; an owner's transaction keeps the owner's mode.
    if (backToAutocommit) {
        const SQLRETURN rc = SQLSetConnectAttr(
            dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        if (!failure)
            odbc::check(rc, Error::Transaction, SQL_HANDLE_DBC, dbc,
                QStringLiteral("Não foi possível encerrar a transação."));
    }
    if (failure) std::rethrow_exception(failure);
}

void Database::commit()
{
    endTransaction(SQL_COMMIT);
}

void Database::rollback()
{
    endTransaction(SQL_ROLLBACK);
}

UnitOfWork::UnitOfWork(Database &database, Scope scope)
    : m_database(database)
{
    m_dbc = m_database.ensureConnected();
    m_dialect = &m_database.dialect();
    m_attached = m_database.attached();
    m_ownClosed = m_database.m_ownClosed;
    // Named by depth: a nested unit's savepoint hides its parent's until it is released.
    const QString savepoint = QStringLiteral("VK_UNIDADE_%1").arg(m_database.m_savepoints + 1);
    if (m_database.inTransaction()) {
        exec(QStringLiteral("SAVEPOINT ") + savepoint);
        m_savepoint = savepoint;
    } else if (inOwnersBlock(savepoint)) {
        m_savepoint = savepoint;
    } else if (scope == OneStatement) {
        m_alone = true;
    } else {
        // Turning auto-commit off begins the transaction; its end turns it on again (Database).
        odbc::check(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                        reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            Error::Transaction, SQL_HANDLE_DBC, m_dbc,
            QStringLiteral("Não foi possível iniciar a transação."));
        m_own = true;
    }
    if (!m_savepoint.isEmpty()) ++m_database.m_savepoints;
    m_open = true;
}

UnitOfWork::~UnitOfWork()
{
    if (!m_open) return;
    try {
        rollback();
    } catch (...) { // the connection may be gone; nothing more to undo
    }
}

// Under auto-commit the owner may yet hold a transaction it began by a statement (a BEGIN of its
// own, or the one psqlODBC opens for a cursor of the owner's still being read): the unit is then
// a savepoint in it. Switching auto-commit would commit the owner's transaction (psqlODBC commits
// an open one whenever the mode changes). Two reads of when the transaction began that differ
// were two transactions: none is open, and nothing is tried (a refused savepoint would be an
// error in the server's log at each unit). Otherwise the savepoint is tried, and refused outside
// a transaction. Not recorded for the Oracle check: Oracle runs none of it.
bool UnitOfWork::inOwnersBlock(const QString &savepoint)
{
    const QString started = m_dialect->transactionStartQuery();
    if (started.isEmpty()) return false;
    const QStringList first = readRow(m_dbc, started, 1);
    if (!first.isEmpty() && first != readRow(m_dbc, started, 1)) return false;
    const QString sql = QStringLiteral("SAVEPOINT ") + savepoint;
    SQLHSTMT stmt = nullptr;
    odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt), Error::Transaction, SQL_HANDLE_DBC,
        m_dbc, QStringLiteral("Não foi possível preparar o comando %1.").arg(sql));
    const SQLRETURN rc = SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS);
    if (SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return true;
    }
    const auto records = odbc::records(SQL_HANDLE_STMT, stmt);
    if (!records.empty()
        && records.front().sqlState == QLatin1String(Dialect::transactionBlockOff)) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return false;
    }
    try {
        odbc::raise(Error::Transaction, SQL_HANDLE_STMT, stmt,
            QStringLiteral("Não foi possível executar o comando %1.").arg(sql));
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw;
    }
}

void UnitOfWork::exec(const QString &sql)
{
    oracletext::ranStatement(*m_dialect, sql); // the suite's Oracle checks only
    run(sql);
}

// Nothing on Oracle, whose savepoints last until the transaction ends.
void UnitOfWork::release()
{
    const QString sql = m_dialect->releaseSavepoint(m_savepoint);
    if (!sql.isEmpty()) exec(sql);
}

void UnitOfWork::run(const QString &sql)
{
    SQLHSTMT stmt = nullptr;
    odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt), Error::Transaction, SQL_HANDLE_DBC,
        m_dbc, QStringLiteral("Não foi possível preparar o comando %1.").arg(sql));
    const SQLRETURN rc = SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        try {
            odbc::raise(Error::Transaction, SQL_HANDLE_STMT, stmt,
                QStringLiteral("Não foi possível executar o comando %1.").arg(sql));
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// The connection the unit began on still holds its work: the owner's handle stays the owner's
// whether attached or not; an own connection lives until the database lets it go.
bool UnitOfWork::connectionLives() const
{
    return m_attached
        || (m_database.m_dbc == m_dbc && m_database.m_owned
            && m_database.m_ownClosed == m_ownClosed);
}

void UnitOfWork::ended()
{
    m_open = false;
    if (!m_savepoint.isEmpty()) --m_database.m_savepoints;
}

void UnitOfWork::commit()
{
    if (!m_open) return;
    if (m_alone) {
        m_open = false;
        return;
    }
    if (!connectionLives()) {
        ended();
        throw Error(Error::Transaction,
            QStringLiteral("A conexão com o banco de dados foi fechada antes do fim da gravação; "
                           "nada dela foi gravado."));
    }
    if (m_own) {
        ended();
        m_database.endTransactionOn(m_dbc, SQL_COMMIT, true);
        return;
    }
    try {
        release();
    } catch (...) {
        rollback();
        throw;
    }
    ended();
}

void UnitOfWork::rollback()
{
    if (!m_open) return;
    ended();
    if (m_alone || !connectionLives()) return; // nothing begun, or gone with its connection
    if (m_own) {
        m_database.endTransactionOn(m_dbc, SQL_ROLLBACK, true);
        return;
    }
    // After it the savepoint still stands; releasing it keeps the owner's transaction as it was.
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    release();
}

} // namespace db

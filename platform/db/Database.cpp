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

// The database's character set, by a statement of its own on the connection (no query: no
// handler or data set hears of it). UTF-8 when it cannot be read.
CharacterSet readCharacterSet(SQLHDBC dbc, const Dialect &dialect)
{
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return {};
    QString name;
    const QString sql = dialect.characterSetQuery();
    oracletext::ranStatement(dialect, sql); // the suite's Oracle checks only
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS))
        && SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLWCHAR value[128] = {};
        SQLLEN length = 0;
        if (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_WCHAR, value, sizeof value, &length))
            && length > 0)
            name = odbc::fromWide(value,
                std::min<SQLLEN>(length, sizeof value - sizeof(SQLWCHAR))
                    / static_cast<SQLLEN>(sizeof(SQLWCHAR)));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return name.trimmed().isEmpty() ? CharacterSet() : CharacterSet::named(dialect.kind(), name);
}

// The dialect's setting of each connection the library takes (Dialect::sessionSetting), by a
// statement of its own, as the character set's. A connection that refuses it works as it was.
void applySessionSetting(SQLHDBC dbc, const Dialect &dialect)
{
    const QString sql = dialect.sessionSetting();
    if (sql.isEmpty()) return;
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return;
    SQLExecDirectW(stmt, odbc::wide(sql), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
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
        if (m_ownTransaction) SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = nullptr;
    if (m_owned) m_dbc = nullptr;
    m_owned = false;
    m_ownTransaction = false;
}

void Database::setHandle(SQLHDBC handle)
{
    if (handle == m_dbc && !m_owned) return;
    if (m_owned) close();
    // The previous attached handle, if any, is simply forgotten: it is not ours.
    dropStatements();
    m_dbc = nullptr;
    m_dialect = nullptr;
    m_ownTransaction = false;
    m_savepoints = 0;
    m_characterSet = {};
    if (!handle) return;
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
    applySessionSetting(handle, *dialect);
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
    applySessionSetting(dbc, *dialect);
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
    if (m_owned) disconnectOwn();
    m_dbc = nullptr;
    m_dialect = nullptr;
    m_characterSet = {};
    m_ownTransaction = false;
    m_savepoints = 0;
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
    m_ownTransaction = true;
}

void Database::endTransaction(short completion)
{
    if (!inTransaction())
        throw Error(
            Error::Transaction, QStringLiteral("Não há transação em andamento nesta conexão."));
    const bool own = std::exchange(m_ownTransaction, false);
    m_savepoints = 0; // the end of a transaction ends its savepoints
    std::exception_ptr failure;
    try {
        odbc::check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, completion), Error::Transaction,
            SQL_HANDLE_DBC, m_dbc,
            completion == SQL_COMMIT
                ? QStringLiteral("Não foi possível confirmar a transação; nada dela foi gravado.")
                : QStringLiteral("Não foi possível desfazer a transação."));
    } catch (const Error &) {
        failure = std::current_exception();
        // A commit the server refused (a deferred constraint, a lost serialisation) must not
        // leave the unit's work pending: every later unit would run inside it and record nothing.
        if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    }
    // A driver that drops prepared statements at the end of a transaction says so.
    SQLUSMALLINT behaviour = SQL_CB_PRESERVE;
    if (!SQL_SUCCEEDED(SQLGetInfo(m_dbc,
            completion == SQL_COMMIT ? SQL_CURSOR_COMMIT_BEHAVIOR : SQL_CURSOR_ROLLBACK_BEHAVIOR,
            &behaviour, sizeof behaviour, nullptr))
        || behaviour == SQL_CB_DELETE)
        dropStatements();
    // Whatever the outcome, our own transaction gives the connection back in auto-commit, as we
    // found it; an owner's transaction keeps the owner's mode.
    if (own) {
        const SQLRETURN rc = SQLSetConnectAttr(
            m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        if (!failure)
            odbc::check(rc, Error::Transaction, SQL_HANDLE_DBC, m_dbc,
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
    m_database.ensureConnected();
    if (!m_database.inTransaction() && scope == OneStatement) {
        m_alone = true;
    } else if (!m_database.inTransaction()) {
        m_database.startTransaction();
        m_own = true;
    } else {
        // Named by depth: a nested unit's savepoint hides its parent's until it is released.
        m_savepoint = QStringLiteral("VK_UNIDADE_%1").arg(m_database.m_savepoints + 1);
        exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
        ++m_database.m_savepoints;
    }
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

void UnitOfWork::exec(const QString &sql)
{
    oracletext::ranStatement(m_database.dialect(), sql); // the suite's Oracle checks only
    run(sql);
}

// Nothing on Oracle, whose savepoints last until the transaction ends.
void UnitOfWork::release()
{
    const QString sql = m_database.dialect().releaseSavepoint(m_savepoint);
    if (!sql.isEmpty()) exec(sql);
}

void UnitOfWork::run(const QString &sql)
{
    SQLHDBC dbc = m_database.handle();
    SQLHSTMT stmt = nullptr;
    odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), Error::Transaction, SQL_HANDLE_DBC,
        dbc, QStringLiteral("Não foi possível preparar o comando %1.").arg(sql));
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

void UnitOfWork::commit()
{
    if (!m_open) return;
    if (m_alone) {
        m_open = false;
        return;
    }
    if (m_own) {
        m_open = false;
        m_database.commit();
        return;
    }
    try {
        release();
    } catch (...) {
        rollback();
        throw;
    }
    m_open = false;
    --m_database.m_savepoints;
}

void UnitOfWork::rollback()
{
    if (!m_open) return;
    m_open = false;
    if (m_alone) return; // the statement kept all of its work or none
    if (m_own) {
        m_database.rollback();
        return;
    }
    --m_database.m_savepoints;
    // After it the savepoint still stands; releasing it keeps the owner's transaction as it was.
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    release();
}

} // namespace db

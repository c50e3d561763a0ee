#pragma once
// A query object: SQL text with named parameters, run on a Database. open() fetches every row
// of the result into the cached dataset it derives from; execSql() runs a statement that
// returns no rows. No ODBC statement stays open between calls unless the query is prepared.
//
// A parameter name used several times takes its one value at every occurrence. Parameters keep
// their values when the text changes, as long as the new text uses the same name.

#include "db/DataSet.h"
#include "db/Database.h"
#include "db/SourceLocation.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace db {

enum class ParamType { Unknown, String, Integer, Float, Date, DateTime, Blob, Clob };

class Param {
public:
    const QString &name() const { return m_name; }
    ParamType type() const { return m_type; }
    bool isBound() const { return m_bound; }
    bool isNull() const { return db::isNull(m_value); }
    const QVariant &value() const { return m_value; }

    void setString(const QString &v) { set(ParamType::String, v); }
    void setInteger(qint64 v) { set(ParamType::Integer, v); }
    void setFloat(double v) { set(ParamType::Float, v); }
    // A key held as a double (an integer column read through asFloat): bound as the integer it
    // is, in its column's type, so that the column's index serves on Oracle too, where a double
    // goes as BINARY_DOUBLE. A value with a fraction stays a Float.
    void setKey(double v);
    void setDate(text::DayCount v); // the date part only
    void setDateTime(text::DayCount v);
    void setBlob(const QByteArray &v) { set(ParamType::Blob, v); }
    void setClob(const QString &v) { set(ParamType::Clob, v); }
    void setNull(ParamType type = ParamType::String) { set(type, db::null()); }
    // Type from the variant: text, whole numbers, floating point, QDateTime/QDate, QByteArray;
    // db::null() binds NULL.
    void setValue(const QVariant &v);
    void clear()
    {
        m_bound = false;
        m_value = {};
        m_type = ParamType::Unknown;
    }

private:
    friend class Query;
    explicit Param(QString name)
        : m_name(std::move(name))
    {
    }
    void set(ParamType type, QVariant v)
    {
        m_type = type;
        m_value = std::move(v);
        m_bound = true;
    }
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    QVariant m_value;
    bool m_bound = false;
};

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Database &database, QObject *parent = nullptr);
    // On the live Database of that name; throws Error(State) when there is none.
    explicit Query(const QString &databaseName, QObject *parent = nullptr);
    // Bound by name when first used, as a form's query is: the form may be made before its
    // Database, and follows a Database of that name made anew. Throws Error(State) on use when
    // there is none.
    struct LateBound { };
    Query(LateBound, const QString &databaseName, QObject *parent = nullptr);
    ~Query() override;

    // Throws Error(State) once the Database is gone.
    Database &database() const;

    // The text; setting it closes the query. addSql appends one line. Where the text was set
    // (the caller's source file) tells the suite's Oracle checks a test's own statement from the
    // library's (OracleText.h).
    const QString &sql() const { return m_sql; }
    void setSql(const QString &sql, SourceLocation from = SourceLocation::current());
    void addSql(const QString &line, SourceLocation from = SourceLocation::current());
    void clearSql() { setSql({}); }

    // The parameter of that name (without regard to case); throws Error(Parameter) when the
    // text has none of that name.
    Param &param(const QString &name);
    int paramCount() const { return static_cast<int>(m_params.size()); }
    Param &paramAt(int i) { return m_params[static_cast<size_t>(i)]; }

    // Runs the text and caches its rows. Throws Error(Statement) with the driver's message,
    // Error(Parameter) for a parameter without a value, Error(Statement) when the text returns
    // no rows at all (not even an empty result).
    void open();
    // Runs a statement; its rows, if any, are dropped.
    void execSql();
    // Called by open() with the number of rows read so far after each block of rows the driver
    // hands over (a day's list comes in some hundreds of blocks), on the caller's thread; the
    // data set is still closed then. Empty: nothing is called.
    void setReadProgress(std::function<void(qint64 read)> progress)
    {
        m_readProgress = std::move(progress);
    }
    const std::function<void(qint64)> &readProgress() const { return m_readProgress; }

    // Keeps the statement prepared between runs while its text stays the same, for a statement
    // run many times with other values (a batch of rows after another): the driver and the
    // server parse the text once, and each run sends only the values. The statement is let go
    // when the text changes (the new one is prepared at its first run), when a value needs
    // another SQL type than the one it was prepared with (it is prepared again), at the end of
    // a transaction where the driver drops prepared statements, and when the connection goes.
    void prepare() { m_keepPrepared = true; }
    void unprepare();
    // Rows changed by the last execSql (-1 when the driver does not know).
    qint64 rowsAffected() const { return m_rowsAffected; }

    void close() override;

    // For a statement whose text or values hold a secret: errors then carry neither. Values of
    // parameters named like a secret (senha, password, pwd, token, secret...) are always masked.
    void setSensitive(bool sensitive) { m_sensitive = sensitive; }
    // The statement and values of the last run, as errors carry them.
    Diagnostics diagnostics() const;

private:
    struct Statement;
    // The steps of a run, in order.
    void run(bool wantRows);
    void requireValues() const;
    Statement &statementOn(SQLHDBC dbc, std::unique_ptr<Statement> &once);
    void bindValues(Statement &st, const Dialect &dialect, const CharacterSet &set);
    SQLRETURN execute(Statement &st);
    SQLLEN countRows(const Statement &st, SQLRETURN executed);
    SQLSMALLINT columnCount(const Statement &st) const;
    void fetchRows(const Statement &st, SQLSMALLINT columns, SQLLEN counted);
    void check(const Statement &st, SQLRETURN rc, const QString &fallback) const;
    void reparse();
    void dropStatement() override; // frees the held statement; stays prepared for the next run

    mutable QPointer<Database> m_database;
    QString m_databaseName; // set for a late-bound query
    QString m_sql;
    SourceLocation m_from; // where m_sql was set
    QString m_odbcSql;
    std::vector<qsizetype> m_markers; // the parameter behind each "?", by its place in m_params
    std::vector<Param> m_params;
    QHash<QString, qsizetype> m_index;   // case-folded name: its place in m_params
    QHash<QString, qsizetype> m_spelled; // the name as the text spells it: the same
    qint64 m_rowsAffected = -1;
    bool m_plsqlBlock = false; // the text is a PL/SQL block (Dialect::isPlsqlBlock)
    bool m_sensitive = false;
    bool m_keepPrepared = false;
    std::function<void(qint64)> m_readProgress;
    std::unique_ptr<Statement> m_statement; // the prepared statement held between runs
};

// The query kept in `slot` for a step that runs one text many times: made on `database` and kept
// prepared (Query::prepare) at its first use, then handed back as it is, open or not, while the
// text stays `sql`. Another text is set on the kept query (closing it; the new text is prepared
// at its next run, and the old one let go); the query stays on the database it was made on.
Query &prepared(std::unique_ptr<Query> &slot, Database &database, const QString &sql,
    SourceLocation from = SourceLocation::current());

// The same for a text that does not change but costs to build (a batch's, a dialect's): `sql`
// builds it only when the slot is empty, at its first use; later uses hand the kept query back
// as it is.
template<std::invocable F>
requires std::convertible_to<std::invoke_result_t<F>, QString> Query &prepared(
    std::unique_ptr<Query> &slot, Database &database, F &&sql,
    SourceLocation from = SourceLocation::current())
{
    return slot ? *slot : prepared(slot, database, QString(std::forward<F>(sql)()), from);
}

// The queries a run keeps by shape, each made on `database` and prepared at its shape's first use
// (prepared above) and kept while the set lives: for a run that sends a few shapes of text many
// times, where one slot per statement would prepare a batch's text again at every other batch
// (its text differs with its rows).
class KeptStatements {
public:
    explicit KeptStatements(Database &database)
        : m_database(database)
    {
    }
    KeptStatements(const KeptStatements &) = delete;
    KeptStatements &operator=(const KeptStatements &) = delete;

    Database &database() const { return m_database; }

    // The query of `shape`, which names all its text depends on (the statement, its rows, its
    // optional parts); `sql` builds the text, only at the shape's first use.
    template<std::invocable F>
    requires std::convertible_to<std::invoke_result_t<F>, QString> Query &operator()(
        const QString &shape, F &&sql, SourceLocation from = SourceLocation::current())
    {
        return prepared(m_kept[shape], m_database, std::forward<F>(sql), from);
    }
    // A text that is its own shape.
    Query &operator()(const QString &sql, SourceLocation from = SourceLocation::current())
    {
        return prepared(
            m_kept[sql], m_database, [&] { return sql; }, from);
    }

    // The parameters `stem`0, `stem`1, ... up to `rows` of a query of this set, row by row: found
    // by name once and kept (a batch binds thousands of values). A kept query's text does not
    // change, so its parameters stay where they are.
    const std::vector<Param *> &rowParams(Query &q, const char *stem, qsizetype rows);

private:
    Database &m_database;
    std::map<QString, std::unique_ptr<Query>> m_kept;
    std::map<std::pair<const Query *, std::string>, std::vector<Param *>> m_rowParams;
};

} // namespace db

#pragma once
// The SQL that differs between the databases the library runs on. Everything else is written
// once in the subset that Oracle and PostgreSQL both accept; these are the only Oracle-only
// points, each with its PostgreSQL form. A connection's dialect is chosen from the driver's
// DBMS name.
//
// Names handed to these functions (sequences, routines, roles) are written by the calling
// code; they are still checked to be plain dotted identifiers, and anything else raises
// std::invalid_argument, so no text can change what a statement does.
//
// Packaged names: Oracle's SCHEMA.PACKAGE.ROUTINE becomes schema.package__routine in
// PostgreSQL (lower case, package and routine joined by two underscores); SCHEMA.ROUTINE
// becomes schema.routine.

#include "db/SourceLocation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Dialect {
public:
    enum class Kind { Oracle, PostgreSQL };

    static const Dialect &oracle();
    static const Dialect &postgresql();
    // From SQL_DBMS_NAME ("Oracle", "PostgreSQL"); nullptr for a database we do not speak.
    static const Dialect *forDbmsName(const QString &dbmsName);

    virtual ~Dialect() = default;
    virtual Kind kind() const = 0;
    virtual QString name() const = 0;

    // Expressions.
    virtual QString now() const = 0;                              // server clock, seconds
    virtual QString nextValue(const QString &sequence) const = 0; // next value of a sequence
    virtual QString currentUser() const = 0;                      // the session's login user
    virtual QString currentUserId() const = 0;                    // its numeric id
    virtual QString truncDate(const QString &expr) const = 0;     // midnight of a date-time
    virtual QString addDays(const QString &expr, const QString &days) const = 0;
    // Where a text first holds another, from 1; 0 when it does not.
    virtual QString position(const QString &needle, const QString &haystack) const = 0;
    // SYS_CONTEXT('USERENV', attribute) for SESSIONID, SESSION_USER, OS_USER, HOST, TERMINAL,
    // IP_ADDRESS, SERVER_HOST, DB_NAME, CURRENT_SCHEMA.
    virtual QString sessionContext(const QString &attribute) const = 0;
    // A stored function's value: the name with its arguments (SQL expressions, usually :params).
    virtual QString functionCall(const QString &name, const QStringList &args = {}) const = 0;

    // Whole statements.
    virtual QString serverClockQuery() const = 0;                      // one row, field "Data"
    virtual QString nextValueQuery(const QString &sequence) const = 0; // field SEQUENCIAL
    virtual QString currentUserQuery() const = 0;                      // field USER
    virtual QString currentUserIdQuery() const = 0;                    // field CODIGO_USER
    // One row, field EXISTE: 1 when the column SCHEMA.TABLE.COLUMN exists (and the session
    // may see it), else 0; from the database's catalog.
    virtual QString columnExistsQuery(const QString &column) const = 0;
    // A batch of rows as a query, for "FROM (...) x": one row per entry of `rows` (the row's
    // SQL expressions, usually :markers), its columns named `names`. Oracle: "SELECT a AS n1,
    // b AS n2 FROM DUAL UNION ALL SELECT c, d FROM DUAL ..."; PostgreSQL: a VALUES list, which
    // its planner takes in one piece where a union of a thousand selects costs it more than the
    // rows do. Every row must give a column the same type: Oracle's union refuses rows that
    // differ (ORA-01790, ORA-12704), so a CAST where the driver may send a value untyped goes
    // in every row.
    virtual QString rowsQuery(const QList<QStringList> &rows, const QStringList &names) const = 0;
    // Runs a stored procedure (an anonymous block in Oracle).
    virtual QString procedureCall(const QString &name, const QStringList &args = {}) const = 0;
    // What ends a unit of work's savepoint once the unit is done with it (UnitOfWork): empty on
    // Oracle, which has no RELEASE SAVEPOINT (its savepoints last until the transaction ends).
    virtual QString releaseSavepoint(const QString &savepoint) const = 0;
    // One row, one column: the database's character set (NLS_CHARACTERSET on Oracle,
    // server_encoding on PostgreSQL), the name CharacterSet::named takes.
    virtual QString characterSetQuery() const = 0;
    // The library's setting of a session: a statement run once on each connection the library
    // takes (empty: none). On PostgreSQL a cursor is planned for all its rows
    // (cursor_tuple_fraction 1): the library reads every result whole, and psqlODBC's block reads
    // (UseDeclareFetch) run each query as a cursor, which PostgreSQL would otherwise plan for its
    // first tenth (a fast start that can take minutes to finish where the plan for the whole
    // result takes seconds). On a connection lent by its owner the setting is put back when the
    // library lets it go (Database::setHandle): sessionSettingState() reads it before, one row of
    // two texts (the value and where it came from), sessionSettingMade() is the value it reads
    // while the library's stands, and sessionSettingRestore() of the row read before is the
    // statement that gives the session back its own (the value it had set, or the default the
    // session started with).
    virtual QString sessionSetting() const = 0;
    virtual QString sessionSettingState() const = 0;
    virtual QString sessionSettingMade() const = 0;
    virtual QString sessionSettingRestore(const QStringList &before) const = 0;
    // A session in auto-commit may yet be inside a transaction that its owner opened by a
    // statement (PostgreSQL's BEGIN), which a unit of work must then leave to the owner
    // (UnitOfWork). One row, one column: when the session's transaction began, the same in every
    // statement of one transaction, so two reads that differ were two transactions, and no
    // transaction of the owner's is open; empty where auto-commit leaves none open (Oracle).
    // transactionBlockOff is the SQLSTATE of a savepoint refused outside a transaction.
    virtual QString transactionStartQuery() const = 0;
    static constexpr const char *transactionBlockOff = "25P01";
    // Enables a database role; the password is part of the text in Oracle, so a statement made
    // from this must be marked sensitive (Query::setSensitive).
    virtual QString setRole(const QString &role, const QString &password) const = 0;

    // A statement whose text differs between the databases: this dialect's side. Both sides are
    // whole statements, made by the caller. While the suite records the statements' Oracle texts
    // (OracleText.h), the Oracle side is recorded as built at the caller's line, whichever
    // dialect this is, and on PostgreSQL it becomes the Oracle twin of the PostgreSQL side, so
    // that the run of the PostgreSQL text is recorded in its Oracle form.
    QString choose(const QString &oracle, const QString &postgresql,
        SourceLocation from = SourceLocation::current()) const;
    // Statements that differ in number as well as in text (a unit of work's steps on one
    // database, one statement on the other): this dialect's list, run in order. Each Oracle text
    // is recorded as built at the caller's line, as above; on PostgreSQL the Oracle sides become
    // the twins of the PostgreSQL ones only when both lists have as many statements. Library code
    // picks an Oracle text only through choose: a test of the kind() outside this layer is
    // refused by the suite's check (scripts/check-oracle-grammar.py).
    QStringList choose(const QStringList &oracle, const QStringList &postgresql,
        SourceLocation from = SourceLocation::current()) const;

    // The routine's name as the database knows it (the packaged-name rule above).
    virtual QString routineName(const QString &name) const = 0;

    // A plain name of one to maxParts identifiers (see isPlainName), each part quoted in the
    // case the database gives a bare name (Oracle upper, PostgreSQL lower), so the quoted name
    // means exactly what the bare one would and nothing else can ride along. Anything else
    // raises std::invalid_argument.
    QString quotedName(const QString &name, int maxParts) const;

    // ODBC SQL type used to bind a blob parameter.
    virtual short blobSqlType() const = 0;
    // ODBC SQL type of a text parameter (its value handed over as UTF-16, SQL_C_WCHAR). On Oracle
    // a character type, never a national one, so that the value reaches the database in its own
    // character set and meets a VARCHAR2 column as one of its own kind (docs/oracle.md).
    virtual short textSqlType(bool longText) const = 0;
    // The most bytes (in the database's character set) a text bound with textSqlType(false) may
    // take, -1 for no limit: on Oracle 4,000 in a statement, the most a VARCHAR2 holds in SQL
    // (MAX_STRING_SIZE STANDARD), and 32,767 in a PL/SQL block (BEGIN or DECLARE ... END),
    // whose binds are PL/SQL's VARCHAR2; a longer text goes as its column's type, a CLOB's
    // textSqlType(true) (Param::setClob).
    virtual qsizetype textBindLimit(bool plsqlBlock) const = 0;
    // Throws Error(Parameter), in Portuguese and naming the field, for a text of `bytes` that
    // textSqlType(false) cannot carry: a Query checks each before it is sent.
    void checkTextBind(const QString &field, qsizetype bytes, bool plsqlBlock) const;
    // Whether a statement text is a PL/SQL block: it starts, after blanks and comments, with
    // BEGIN or DECLARE.
    static bool isPlsqlBlock(QStringView sql);
    // ODBC SQL type of an integer parameter past 32 bits, bound as its digits.
    virtual short wideIntegerSqlType() const = 0;

    // The decimal separator of numbers handed to the database as text, for the database to
    // convert: Oracle reads them with the session's NLS settings, which the host sets to match
    // the desktop's separator; PostgreSQL always reads ".".
    virtual QChar textDecimalSeparator(QChar processSeparator) const = 0;
};

// A database's character set, as far as the length of a text in bytes goes: what Oracle counts a
// VARCHAR2's bytes in (its NLS_CHARACTERSET) or PostgreSQL stores (its server_encoding), read
// once per connection (Database::characterSet). A default-made one is UTF-8, what a connection
// whose set could not be read counts in.
class CharacterSet {
public:
    CharacterSet() = default;
    // The set a database of this kind names (Dialect::characterSetQuery), in any case. A set the
    // library does not know counts each character as 4 bytes, the most any set gives one, so
    // that no text is let through that the database would find too long.
    static CharacterSet named(Dialect::Kind kind, const QString &name);
    // The name as the database gave it, upper case ("UTF-8" for a default-made one).
    const QString &name() const { return m_name; }
    // Whether each character takes one byte (WE8MSWIN1252, WE8ISO8859P1, LATIN1, WIN1252...),
    // one it cannot hold turned into the set's replacement character.
    bool singleByte() const { return m_form == Form::SingleByte; }
    // The bytes `text` takes in the set.
    qsizetype bytes(QStringView text) const;

private:
    enum class Form { Utf8, Cesu8, SingleByte, Encoded, Widest };
    QString m_name = QStringLiteral("UTF-8");
    Form m_form = Form::Utf8;
    QString m_encoder; // the converter's name, for Form::Encoded
};

// True for one to three dot-separated identifiers made of letters, digits, '_', '$' and '#'
// that do not start with a digit.
bool isPlainName(const QString &name);

} // namespace db

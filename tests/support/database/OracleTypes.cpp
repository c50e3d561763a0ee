/*
 * Judges the C and SQL types that the suite binds and fetches by what Oracle's ODBC driver
 * accepts, though the tests run on PostgreSQL. holdToOracleTypes registers a global environment
 * that installs a sink for these uses; the sink asks oracleRefusal and turns a non-empty answer
 * into a test failure. The refusals go from plain type checks to the costly one, which searches
 * the SQL text for the columns a double meets and compares them with key columns read once from
 * the schema.
 */
#include "tests/support/database/OracleTypes.h"

#include "tests/support/database/TestDatabase.h"

#include "db/Dialect.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

namespace testdb {
namespace {

// The C types of the driver's guide (the conversions it lists); SQL_C_SBIGINT and
// SQL_C_UBIGINT are among those it lists as unsupported.
bool takesCType(short cType)
{
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
    case SQL_C_BIT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BINARY:
    case SQL_C_NUMERIC:
    case SQL_C_TYPE_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TYPE_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

// Every bind and fetch of the test executable, from its first test to its last; a statement's
// refused use is reported once.
class OracleTypeCheck : public ::testing::Environment {
public:
    void SetUp() override { db::setOdbcTypeSink(&check); }
    void TearDown() override { db::setOdbcTypeSink({}); }

private:
    static void check(const db::OdbcTypeUse &use)
    {
        const QString why = oracleRefusal(use);
        if (why.isEmpty()) return;
        static QSet<QString> seen;
        // The key leaves out the reason and squeezes the SQL's white space, so the same parameter
        // of the same statement is reported once in the process, in the first test that uses it.
        const QString where
            = QStringLiteral("%1 %2 (%3) of: %4")
                  .arg(use.kind == db::OdbcTypeUse::Bind ? QStringLiteral("parameter")
                                                         : QStringLiteral("column"))
                  .arg(use.position)
                  .arg(use.name.toString(), use.sql.toString().simplified());
        if (seen.contains(where)) return;
        seen.insert(where);
        ADD_FAILURE() << qPrintable(why) << ": " << qPrintable(where);
    }
};

// The key columns of the host's schema that hold whole numbers wherever a table has them
// (NUMERIC(n, 0), INTEGER...): those in an index or a foreign key. Read once, by psql.
const QSet<QString> &wholeNumberKeys()
{
    // The query runs at the first double that needs it and its answer serves the rest of the
    // process, so a table made later is not seen.
    static const QSet<QString> keys = [] {
        QSet<QString> found;
        // The SQL text of a statement gives a column's name but not its table's type, so bool_and
        // drops an ambiguous name: one that is integer in one table and varchar in another does
        // not count. INTERSECT then keeps the names that an index or a foreign key uses.
        const QString rows = testdb::psql(QStringLiteral(R"(
SELECT c.column_name FROM information_schema.columns c
 WHERE c.table_schema LIKE 'velka%'
 GROUP BY c.column_name
HAVING bool_and((c.data_type = 'numeric' AND c.numeric_scale = 0)
                OR c.data_type IN ('smallint', 'integer', 'bigint'))
INTERSECT
SELECT a.attname::text FROM pg_attribute a
  JOIN pg_class t ON t.oid = a.attrelid
  JOIN pg_namespace n ON n.oid = t.relnamespace
 WHERE n.nspname LIKE 'velka%' AND a.attnum > 0
   AND (EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = t.oid AND a.attnum = ANY (i.indkey))
        OR EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = t.oid AND k.contype = 'f'
                      AND a.attnum = ANY (k.conkey))))"));
        for (const QString &line : rows.split(u'\n', Qt::SkipEmptyParts))
            found.insert(line.trimmed().toLower());
        return found;
    }();
    return keys;
}

// Splits a list at its top-level commas.
QStringList topLevelItems(QStringView list)
{
    QStringList items;
    int depth = 0;
    qsizetype from = 0;
    // Depth counts the open parentheses, so "a, f(b, c), d" gives three items. An empty list gives
    // one empty item.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (c == u',' && depth == 0) {
            items << list.mid(from, i - from).trimmed().toString();
            from = i + 1;
        }
    }
    items << list.mid(from).trimmed().toString();
    return items;
}

// What the statement says of the parameter's column: the column it is compared with or set to,
// the column an INSERT's VALUES puts it in, the column a procedure's "p_" argument names; or
// "(whole)" when it is cast to a type without a fraction, NUMERIC(p) or NUMERIC(p, 0).
QStringList columnsOf(QStringView name, QStringView sql)
{
    QStringList columns;
    if (name.isEmpty() || sql.isEmpty()) return columns;
    // The lookahead ends the marker at its last letter, so :id is not found inside :id_cliente.
    const QString marker = QRegularExpression::escape(u':' + name.toString()) + u"(?![\\w])"_s;
    const QString text = sql.toString();
    const auto all = [&](const QString &pattern, int group) {
        QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
        for (auto it = re.globalMatch(text); it.hasNext();)
            columns << it.next().captured(group).toLower();
    };
    // Takes the name just before the operator, so c.id_cliente = :x gives id_cliente. The next
    // pattern reads :x = c.id_cliente the same way, passing over the alias.
    all(u"([A-Za-z_][\\w]*)\\s*(?:=|<>|!=|<=|>=|<|>)\\s*"_s + marker, 1);
    all(marker + u"\\s*(?:=|<>|!=|<=|>=|<|>)\\s*(?:[A-Za-z_][\\w]*\\.)?([A-Za-z_][\\w]*)"_s, 1);
    // The marker may stand anywhere in the list, as :b does in id IN (:a, :b), if no parenthesis
    // comes between.
    all(u"([A-Za-z_][\\w]*)\\s+IN\\s*\\([^()]*"_s + marker, 1);
    QRegularExpression whole(u"CAST\\s*\\(\\s*"_s + marker
            + u"\\s+AS\\s+(?:NUMERIC|NUMBER|DECIMAL)\\s*\\(\\s*\\d+\\s*(?:,\\s*0\\s*)?\\)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (whole.match(text).hasMatch()) columns << QStringLiteral("(whole)");
    QRegularExpression insert(u"INSERT\\s+INTO\\s+[\\w.]+\\s*\\(([^()]*)\\)\\s*VALUES\\s*\\("_s,
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = insert.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The VALUES list up to its closing parenthesis.
        qsizetype end = m.capturedEnd(0);
        int depth = 1;
        while (end < text.size() && depth > 0) {
            if (text[end] == u'(') ++depth;
            if (text[end] == u')') --depth;
            ++end;
        }
        // The loop leaves end one past the closing parenthesis, so end - 1 keeps it out of the
        // values. Names and values pair by position: (a, b) VALUES (1, :x) gives b for x, while an
        // expression such as :x + 1 gives no column.
        const QStringList names = topLevelItems(m.capturedView(1));
        const QStringList values
            = topLevelItems(QStringView(text).mid(m.capturedEnd(0), end - 1 - m.capturedEnd(0)));
        for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
            if (values[i].compare(u':' + name.toString(), Qt::CaseInsensitive) == 0)
                columns << names[i].toLower();
    }
    const QString n = name.toString().toLower();
    if (n.startsWith(u"p_")) columns << n.mid(2);
    // The parameter's own name is a candidate too, so there is a column to look up even when no
    // pattern matched.
    columns << n;
    return columns;
}

} // namespace

void holdToOracleTypes()
{
    // The static makes the first call register and later calls do nothing, so no use is judged
    // twice. GoogleTest takes ownership of the environment, and the call must come before
    // RUN_ALL_TESTS for its SetUp to run.
    static ::testing::Environment *const held
        = ::testing::AddGlobalTestEnvironment(new OracleTypeCheck);
    (void)held;
}

bool isKeyName(QStringView name)
{
    QString n = name.toString().toLower();
    // A procedure's argument: the key it names.
    if (n.startsWith(u"p_")) n = n.mid(2);
    // The separators matter: p_id_cliente becomes id_cliente and counts as a key, while idade does
    // not.
    return n == u"id" || n.startsWith(u"id_") || n.endsWith(u"_id") || n.startsWith(u"sequencial")
        || n.startsWith(u"codigo_") || n == u"chave" || n == u"romaneio" || n == u"pedido";
}

QString oracleRefusal(const db::OdbcTypeUse &use)
{
    // Tested ahead of takesCType, which would refuse these too, so that the message names the
    // 64-bit cause.
    if (use.cType == SQL_C_SBIGINT || use.cType == SQL_C_UBIGINT)
        return QStringLiteral("C type %1: a 64-bit integer, which Oracle's ODBC driver does not "
                              "support")
            .arg(use.cType);
    if (!takesCType(use.cType))
        return QStringLiteral("C type %1 is not among those Oracle's ODBC driver converts")
            .arg(use.cType);
    // The Oracle side of the bind: the SQL type the Oracle dialect gives the value.
    const short oracleSqlType = use.oracleSqlType ? use.oracleSqlType : use.sqlType;
    // From here on only binds can be refused; a fetch is judged by its C type alone.
    if (use.kind == db::OdbcTypeUse::Bind
        && (oracleSqlType == SQL_WCHAR || oracleSqlType == SQL_WVARCHAR
            || oracleSqlType == SQL_WLONGVARCHAR))
        return QStringLiteral("SQL type %1 on Oracle: national text, which Oracle's ODBC driver "
                              "binds as NCHAR, NVARCHAR2 or NCLOB (a VARCHAR2 column compared "
                              "with it loses its index, and beside it in a union or CASE fails "
                              "with ORA-12704)")
            .arg(oracleSqlType);
    if (use.kind == db::OdbcTypeUse::Bind && use.oracleRefuses)
        return QStringLiteral("a text of %1 bytes in the database's character set, bound as "
                              "SQL_VARCHAR on Oracle past its limit (4,000 bytes in a statement, "
                              "32,767 in a PL/SQL block): the library refuses it there; a long "
                              "text goes as its column's type (Param::setClob for a CLOB)")
            .arg(use.columnSize);
    // The name alone is enough here, and it is tried first because it needs neither the SQL text
    // nor the schema query.
    if (use.kind == db::OdbcTypeUse::Bind
        && (use.sqlType == SQL_DOUBLE || use.sqlType == SQL_FLOAT || use.sqlType == SQL_REAL)
        && isKeyName(use.name))
        return QStringLiteral("a key bound as a double (BINARY_DOUBLE on Oracle: the NUMBER "
                              "column's index cannot serve)");
    // Covers names that do not look like a key: a double :n in SET id_cliente = :n yields the
    // candidates id_cliente and n, and is refused if either is among the whole-number keys.
    if (use.kind == db::OdbcTypeUse::Bind
        && (use.sqlType == SQL_DOUBLE || use.sqlType == SQL_FLOAT || use.sqlType == SQL_REAL))
        for (const QString &column : columnsOf(use.name, use.sql))
            if (column == u"(whole)" || wholeNumberKeys().contains(column))
                return QStringLiteral("a double bound for %1 (BINARY_DOUBLE on Oracle: the NUMBER "
                                      "column's index cannot serve)")
                    .arg(column == u"(whole)" ? QStringLiteral("a CAST to a whole number")
                                              : u"the whole-number key "_s + column);
    return {};
}

} // namespace testdb

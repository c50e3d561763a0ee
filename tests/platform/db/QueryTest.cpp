// Query objects against the real PostgreSQL through psqlODBC.
#include "db/Query.h"
#include "db/OracleText.h"

#include "tests/support/database/OracleTypes.h"
#include "tests/support/database/TestDatabase.h"

#include "tests/platform/db/ErrorKind.h"
#include "tests/support/English.h"
#include "tests/support/UsersLocale.h"
#include "text/CNumeric.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

namespace {

// Runs db::Query against a live PostgreSQL and compares three views of the same data: what the
// test bound, what the query object reads back, and what a second session finds in the tables. The
// fixture attaches the host's ODBC handle to a fresh db::Database before a test and detaches it
// afterwards. The two connections are shared by the whole suite, so session state left on the host
// outlives a test. Statements written through the library must be committed before the second
// session can see them. Later tests also intercept the ODBC types of binds and fetches and judge
// them by Oracle's rules.
class QueryTest : public ::testing::Test {
protected:
    // One host connection for the library side and one independent session for setting up and
    // checking, both for the whole suite.
    static void SetUpTestSuite()
    {
        // The connections are made when the suite starts, not when the program loads, so the
        // static pointers stay null until then and a run that filters this suite out opens no
        // connection from here.
        host = new testdb::HostConnection();
        check = new testdb::HostConnection();
        // The table outlives the run, and IF NOT EXISTS leaves an existing one as it is: a column
        // changed here does not reach a database that already has qt_tipos until that table is
        // dropped. The widths matter to the tests: texto holds 50 characters, and valor keeps four
        // decimals, so 1.5 reads back as 1.5000.
        check->exec(
            u"CREATE TABLE IF NOT EXISTS qt_tipos (id integer PRIMARY KEY, texto varchar(50), "
            "memo text, valor numeric(15,4), real8 double precision, grande bigint, quando "
            "timestamp(3), "
            "dia date, flag boolean, dados bytea)"_s);
    }
    static void TearDownTestSuite()
    {
        // The exchange clears the static pointer as it hands over the old one, so neither pointer
        // is left dangling after the suite ends.
        delete std::exchange(host, nullptr);
        delete std::exchange(check, nullptr);
    }
    void SetUp() override
    {
        // TRUNCATE needs an exclusive lock on the table, so a transaction that touched qt_tipos
        // and was left open on the library's connection would make the next test wait here.
        check->exec(u"TRUNCATE qt_tipos"_s);
        database.setHandle(host->handle());
    }
    // The handle belongs to the HostConnection and is attached again by the next test. Detaching
    // here means the Database member is destroyed without a connection in its hands.
    void TearDown() override { database.setHandle(nullptr); }

    static inline testdb::HostConnection *host = nullptr;
    static inline testdb::HostConnection *check = nullptr;
    // A test looks this database up by the same name in lower case, so the name must stay the same
    // as the one written there, letter case aside.
    db::Database database { u"QueryTestBase"_s };
};

// The C type of a text bind: wide characters, or UTF-8 bytes where VK_ODBC_TEXT=utf8 says so
// (ctest runs the text tests both ways: test_platform_db_utf8).
short textC()
{
    // Only the exact value utf8 selects bytes; an unset variable or another spelling means wide
    // characters. The type tests compare recorded binds with this result, so they hold in both
    // runs.
    return qEnvironmentVariable("VK_ODBC_TEXT") == u"utf8" ? SQL_C_CHAR : SQL_C_WCHAR;
}

TEST_F(QueryTest, TypedValuesRoundTrip)
{
    // 5,000 letters and "fim" make 5,003 characters, the length the second session reports below.
    // The three last letters would be missing if the reader dropped the tail after a full buffer,
    // and a ç split between two reads would spoil the comparison.
    const QString longText = QString(5000, u'ç') + u"fim"_s; // longer than one read buffer
    QByteArray bytes;
    // The pattern runs through all 256 byte values, zero included, so code that took a zero byte
    // for the end of the data would return a shorter value.
    for (int i = 0; i < 20000; ++i)
        bytes += static_cast<char>(i % 256);
    // The day is the whole part and the time is the fraction: 13:45:10.250 is 49,510.25 seconds of
    // 86,400, about 0.573035 of a day.
    const text::DayCount when = text::encodeDate(2026, 12, 15) + text::encodeTime(13, 45, 10, 250);

    db::Query insert(database);
    insert.setSql(
        u"INSERT INTO qt_tipos (id, texto, memo, valor, real8, grande, quando, dia, dados) "
        "VALUES (:id, :texto, :memo, :valor, :real8, :grande, :quando, :dia, :dados)"_s);
    insert.param(u"id"_s).setInteger(1);
    insert.param(u"texto"_s).setString(u"Ação Única ã"_s);
    insert.param(u"memo"_s).setClob(longText);
    insert.param(u"valor"_s).setFloat(1234.5678);
    insert.param(u"real8"_s).setFloat(0.1);
    insert.param(u"grande"_s).setInteger(9'000'000'000LL);
    insert.param(u"quando"_s).setDateTime(when);
    insert.param(u"dia"_s).setDate(when); // the date part only
    insert.param(u"dados"_s).setBlob(bytes);
    insert.execSql();
    EXPECT_EQ(insert.rowsAffected(), 1);

    db::Query q(database);
    q.setSql(
        u"SELECT id, texto, memo, valor, real8, grande, quando, dia, dados, flag FROM qt_tipos"_s);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The column was selected as id and is asked for as ID, so this also holds field names to
    // matching without regard to letter case.
    EXPECT_EQ(q.fieldByName(u"ID"_s).dataType(), db::FieldType::Integer);
    EXPECT_EQ(q.fieldByName(u"texto"_s).asString(), u"Ação Única ã"_s);
    EXPECT_EQ(q.fieldByName(u"memo"_s).asString(), longText);
    EXPECT_EQ(q.fieldByName(u"valor"_s).dataType(), db::FieldType::Float);
    EXPECT_DOUBLE_EQ(q.fieldByName(u"valor"_s).asFloat(), 1234.5678);
    EXPECT_DOUBLE_EQ(q.fieldByName(u"real8"_s).asFloat(), 0.1);
    EXPECT_EQ(q.fieldByName(u"grande"_s).asLargeInt(), 9'000'000'000LL);
    // The time is a fraction of a day held in a double, so it is compared with a tolerance. 1e-9
    // of a day is about 0.09 milliseconds, tight enough for one lost millisecond to fail.
    EXPECT_NEAR(q.fieldByName(u"quando"_s).asDateTime(), when, 1e-9);
    // The same value with its time was bound to dia, and exact equality with the bare date shows
    // that no fraction came back.
    EXPECT_EQ(q.fieldByName(u"dia"_s).asDateTime(), text::encodeDate(2026, 12, 15));
    EXPECT_EQ(q.fieldByName(u"dados"_s).asBytes(), bytes);
    EXPECT_TRUE(q.fieldByName(u"flag"_s).isNull());
    // The server formats the values itself for another session. A conversion error made the same
    // way on writing and on reading would cancel out in the checks above, but it would show here.
    EXPECT_EQ(check->scalar(u"SELECT texto || '|' || length(memo) || '|' || to_char(quando, "
                            u"'DD/MM/YYYY HH24:MI:SS.MS') "
                            "FROM qt_tipos"_s),
        u"Ação Única ã|5003|15/12/2026 13:45:10.250"_s);
}

// More rows than one fetch block, every fixed-size type, NULLs, a text of characters outside the
// basic plane that fills its declared length, a text longer than the length the driver
// declares for an unbounded varchar, and long texts (PostgreSQL's text) empty, NULL, short and
// up to 9,100 characters, longer than their bound width and than one read of the driver.
TEST_F(QueryTest, ManyRowsArriveWhole)
{
    // A QChar is one 16-bit unit and this character needs two, so the string is made of 50 letters
    // and each is replaced. The result is 100 units in Qt but 50 characters to PostgreSQL, which
    // exactly fills varchar(50).
    const QString emoji = QString(50, u'x').replace(u"x"_s, u"\U0001F404"_s);
    db::Query insert(database);
    // Each column's value follows from the row number, so the reading loop can work out what to
    // expect without a stored copy. Row 5 is no multiple of 7, so it takes the emoji text; rows 7,
    // 14 and so on are NULL. grande starts at 10,000,000,000, already past 32 bits.
    insert.setSql(u"INSERT INTO qt_tipos (id, texto, valor, real8, grande, quando, dia, flag) "
                  "SELECT g, CASE WHEN g % 7 = 0 THEN NULL WHEN g = 5 THEN :emoji "
                  "ELSE 'linha ' || g END, g * 0.25, NULL, g * 10000000000, "
                  "timestamp '2026-01-01' + g * interval '1 second', date '2026-01-01' + g, "
                  "g % 2 = 0 FROM generate_series(1, 1300) g"_s);
    insert.param(u"emoji"_s).setString(emoji);
    insert.execSql();

    db::Query q(database);
    // The branches of memo are tried in order: row 11 is NULL, rows 1 and 12 are empty, row 6
    // repeats "linha 6" 300 times for 2,100 characters, and the others hold seven letters per row
    // number. Row 1300 leaves a remainder of 2, so it reaches the full 9,100 letters.
    q.setSql(u"SELECT id, texto, valor, real8, grande, quando, dia, flag, "
             u"CAST(repeat('y', 3000) || id AS varchar) AS longo, "
             u"CASE WHEN id % 11 = 0 THEN NULL WHEN id % 11 = 1 THEN '' WHEN id = 6 THEN "
             u"repeat(texto, 300) ELSE repeat('m', id * 7) END AS memo "
             u"FROM qt_tipos ORDER BY id"_s);
    q.open();
    ASSERT_EQ(q.recordCount(), 1300);
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.fieldByName(u"id"_s).asInteger();
        SCOPED_TRACE(id);
        const db::Field &texto = q.fieldByName(u"texto"_s);
        if (id % 7 == 0)
            EXPECT_TRUE(texto.isNull());
        else
            EXPECT_EQ(texto.asString(), id == 5 ? emoji : u"linha "_s + QString::number(id));
        EXPECT_DOUBLE_EQ(q.fieldByName(u"valor"_s).asFloat(), id * 0.25);
        EXPECT_TRUE(q.fieldByName(u"real8"_s).isNull());
        EXPECT_EQ(q.fieldByName(u"grande"_s).asLargeInt(), id * 10000000000LL);
        // Row g lies g seconds after midnight, so the expected fraction is id / 86400. Row 1300 is
        // at 00:21:40, still on the first day.
        EXPECT_NEAR(q.fieldByName(u"quando"_s).asDateTime(),
            text::encodeDate(2026, 1, 1) + id / 86400.0, 1e-9);
        EXPECT_EQ(q.fieldByName(u"dia"_s).asDateTime(), text::encodeDate(2026, 1, 1) + id);
        EXPECT_EQ(q.fieldByName(u"flag"_s).asBoolean(), id % 2 == 0);
        EXPECT_EQ(q.fieldByName(u"longo"_s).asString(), QString(3000, u'y') + QString::number(id));
        const db::Field &memo = q.fieldByName(u"memo"_s);
        EXPECT_EQ(memo.dataType(), db::FieldType::Memo);
        if (id % 11 == 0)
            EXPECT_TRUE(memo.isNull());
        else
            EXPECT_EQ(memo.asString(),
                id % 11 == 1  ? u""_s
                    : id == 6 ? QString(u"linha 6"_s).repeated(300)
                              : QString(id * 7, u'm'));
        // One wrong block could fail thousands of checks; stopping at the first bad row keeps the
        // report readable. HasFailure also counts failures from before the loop.
        if (HasFailure()) break;
    }
}

// A result whose cells, texts and rows' bits pass the size from which the dataset holds its
// arrays in huge pages (LargeArrays.h: 2 MB), read through the driver's block reads (no count of
// rows known ahead) and then edited: every value where it was read, an appended row and a
// deleted one moving the rest.
TEST_F(QueryTest, ALargeResultArrivesWholeAndTakesEdits)
{
    // The rows' bits are the smallest of the three arrays: 2.4 MB for 300,000 rows is 8 bytes a
    // row, so fewer than about 262,000 rows would bring them under 2 MB and that array would no
    // longer be tested at this size.
    constexpr int kRows = 300'000; // 2.4 MB of rows' bits, 29 MB of cells, 7 MB of texts
    db::Query q(database);
    q.setSql(u"SELECT g AS id, 'texto ' || g AS texto, date '2026-01-01' + g % 365 AS dia "
             u"FROM generate_series(1, %1) g ORDER BY g"_s.arg(kRows));
    q.open();
    ASSERT_EQ(q.recordCount(), kRows);
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.fieldByName(u"id"_s).asInteger();
        // One plain condition covers the row in place of several expectations, and the loop stops
        // at the first mismatch. recNo counts from 1 and the rows are ordered by g, so the record
        // number must equal the id.
        if (q.recNo() != id
            || q.fieldByName(u"texto"_s).asString() != u"texto "_s + QString::number(id)
            || q.fieldByName(u"dia"_s).asDateTime() != text::encodeDate(2026, 1, 1) + id % 365) {
            ADD_FAILURE() << "row " << q.recNo() << ": "
                          << q.fieldByName(u"texto"_s).asString().toStdString();
            break;
        }
    }
    // Deleting record 2 and appending one brings the count back to 300,000, but the rows between
    // have moved up: record 2 now holds id 3, the last record is the new one with a NULL id, and
    // the record before it holds id 300,000.
    q.setRecNo(2);
    q.deleteRecord();
    q.append();
    q.fieldByName(u"texto"_s).setValue(u"nova"_s);
    q.post();
    ASSERT_EQ(q.recordCount(), kRows);
    q.setRecNo(2);
    EXPECT_EQ(q.fieldByName(u"id"_s).asInteger(), 3);
    EXPECT_EQ(q.fieldByName(u"texto"_s).asString(), u"texto 3"_s);
    q.last();
    EXPECT_EQ(q.fieldByName(u"texto"_s).asString(), u"nova"_s);
    EXPECT_TRUE(q.fieldByName(u"id"_s).isNull());
    q.prior();
    EXPECT_EQ(q.fieldByName(u"texto"_s).asString(), u"texto "_s + QString::number(kRows));
}

// One value of each kind read back through the block reader and through the value-by-value one
// (bytes beside it): the same type and
// value by every way of reading, after an edit that was cancelled too, and found by locate.
TEST_F(QueryTest, ValuesArriveTheSameThroughEitherReader)
{
    const QString emoji = u"Boi \U0001F404 ç"_s;
    // 301 characters, with the one outside the basic plane at the very end, so a cut at the
    // declared length would lose it.
    const QString longText = QString(300, u'é') + u"\U0001F404"_s; // over the declared 255
    struct Case {
        const char *label;
        QString expression;
        QVariant expected;
    };
    // The C++ type of the expected value is part of the check: 42 is an int and the bigints are
    // qlonglong. A time of day has no date of its own and is expected on 30 December 1899, the day
    // from which text's day counts and the dataset's bare times start.
    const Case cases[] = {
        { "integer", u"CAST(42 AS integer)"_s, 42 },
        { "integer null", u"CAST(NULL AS integer)"_s, db::null() },
        { "bigint", u"CAST(9000000000 AS bigint)"_s, qlonglong(9'000'000'000LL) },
        { "bigint, the least", u"CAST(-9223372036854775808 AS bigint)"_s,
            qlonglong(std::numeric_limits<qint64>::min()) },
        { "bigint null", u"CAST(NULL AS bigint)"_s, db::null() },
        { "numeric", u"CAST(1234.56 AS numeric(15,2))"_s, 1234.56 },
        { "double", u"CAST(0.1 AS double precision)"_s, 0.1 },
        { "boolean (psqlODBC: a text)", u"CAST(1 = 1 AS boolean)"_s, u"1"_s },
        { "accented text", u"CAST('Ação Única' AS varchar(20))"_s, u"Ação Única"_s },
        { "text outside the basic plane", u"CAST(:emoji AS varchar(10))"_s, emoji },
        { "zero-width no-break space inside", u"CAST(:zwnbsp AS varchar(10))"_s, u"a\uFEFFb"_s },
        { "empty text", u"CAST('' AS varchar(10))"_s, u""_s },
        { "text null", u"CAST(NULL AS varchar(10))"_s, db::null() },
        { "text over its declared length", u"CAST(:long AS varchar)"_s, longText },
        { "date", u"DATE '2026-12-15'"_s, QDateTime(QDate(2026, 12, 15), QTime(0, 0)) },
        { "timestamp", u"CAST('2026-12-15 13:45:10.250' AS timestamp(3))"_s,
            QDateTime(QDate(2026, 12, 15), QTime(13, 45, 10, 250)) },
        { "timestamp before 1970", u"CAST('1965-03-01 23:59:59' AS timestamp(0))"_s,
            QDateTime(QDate(1965, 3, 1), QTime(23, 59, 59)) },
        { "time of day", u"CAST('13:45:10' AS time(0))"_s,
            QDateTime(QDate(1899, 12, 30), QTime(13, 45, 10)) },
        { "timestamp null", u"CAST(NULL AS timestamp(0))"_s, db::null() },
    };
    for (const auto &c : cases) {
        for (const bool valueByValue : { false, true }) {
            SCOPED_TRACE(std::string(c.label) + (valueByValue ? " (value by value)" : " (block)"));
            db::Query q(database);
            // PostgreSQL has no dual of its own, so the test database must supply one, with a
            // single row. The added bytea column is what sends the same expression through the
            // value-by-value reader.
            q.setSql(u"SELECT "_s + c.expression + u" AS v, CAST(2 AS integer) AS k"_s
                + (valueByValue ? u", decode('6d', 'hex') AS bytes"_s : QString())
                + u" FROM dual"_s);
            // Markers are told apart by name, and a name not listed here receives the long text. A
            // new case with its own marker needs a branch of its own.
            for (int i = 0; i < q.paramCount(); ++i) {
                const QString name = q.paramAt(i).name();
                q.paramAt(i).setString(name == u"emoji"_s ? emoji
                        : name == u"zwnbsp"_s             ? u"a\uFEFFb"_s
                                                          : longText);
            }
            q.open();
            ASSERT_EQ(q.recordCount(), 1);
            // The edit comes before the first read of v, so the cancel has to bring back a value
            // that nobody has looked at yet.
            q.edit();
            q.fieldByName(u"v"_s).setValue(u"changed"_s);
            q.cancel();
            const QVariant value = q.fieldByName(u"V"_s).value();
            // QVariant's equality converts between numeric types, so an int 42 equals a 64-bit 42.
            // Comparing the type separately catches a column that arrives with the right number in
            // the wrong type.
            EXPECT_EQ(value.metaType(), c.expected.metaType());
            EXPECT_EQ(value, c.expected);
            EXPECT_EQ(q.valueAt(0, 0), c.expected);
            // Two QDateTime values are equal when they name the same instant, even in different
            // time zones. The time specification, date and time are therefore compared one by one.
            if (c.expected.typeId() == QMetaType::QDateTime) {
                EXPECT_EQ(value.toDateTime().timeSpec(), Qt::LocalTime);
                EXPECT_EQ(value.toDateTime().date(), c.expected.toDateTime().date());
                EXPECT_EQ(value.toDateTime().time(), c.expected.toDateTime().time());
            }
        }
    }
    // A locate reads the cells it compares.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.expression.contains(u':')) continue;
        db::Query q(database);
        q.setSql(u"SELECT "_s + c.expression + u" AS v FROM dual"_s);
        q.open();
        // The NULL cases pass through here too, so a locate given db::null() has to stop on a NULL
        // cell.
        EXPECT_TRUE(q.locate(u"v"_s, c.expected));
    }
}

// psqlODBC turns numbers into text and back through the C library (localeconv, snprintf,
// strtod). On a Brazilian desktop its parameters and the numbers it reads into doubles are still
// right; only its own text of a numeric column takes the desktop's comma, which a query, run in the
// C library's numbers, never sees.
TEST_F(QueryTest, NumbersCrossTheDriverWholeOnABrazilianDesktop)
{
    testsupport::UsersLocale desktop;
    // The test stops here without the locale: with a decimal point still in force, the value
    // checks would pass without showing anything about the comma.
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    db::Query insert(database);
    insert.setSql(u"INSERT INTO qt_tipos (id, valor, real8) VALUES (1, :valor, :real8)"_s);
    insert.param(u"valor"_s).setFloat(1265.34);
    insert.param(u"real8"_s).setFloat(-0.125);
    insert.execSql();
    // The server writes these texts, not the driver. valor has four decimals, hence 1265.3400,
    // while real8 prints its shortest form.
    EXPECT_EQ(check->scalar(u"SELECT valor::text || '|' || real8::text FROM qt_tipos"_s),
        u"1265.3400|-0.125"_s);

    for (const bool valueByValue : { false, true }) {
        SCOPED_TRACE(valueByValue ? "value by value" : "block");
        db::Query q(database);
        q.setSql(u"SELECT valor, real8, CAST(:p AS double precision) AS p"_s
            + (valueByValue ? u", memo"_s : QString()) + u" FROM qt_tipos"_s);
        q.param(u"p"_s).setFloat(2.5e-7);
        q.open();
        // Exact equality is meant. A comma text read by a parser that expects a point would stop
        // at the comma and give 1265, and the exponent form of 2.5e-7 gets its own parameter.
        EXPECT_EQ(q.fieldByName(u"valor"_s).asFloat(), 1265.34);
        EXPECT_EQ(q.fieldByName(u"real8"_s).asFloat(), -0.125);
        EXPECT_EQ(q.fieldByName(u"p"_s).asFloat(), 2.5e-7);
    }

    // The driver's own text of a numeric column, asked for directly.
    const auto driversText = [&] {
        // This goes straight to ODBC on the host's handle, past db::Query, to show what the driver
        // writes when nothing sets the number format. If a step fails the text begins with a
        // question mark, which matches neither expectation, and the statement handle is released
        // either way.
        SQLHSTMT stmt = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, host->handle(), &stmt);
        char buffer[64] = {};
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt,
                reinterpret_cast<SQLCHAR *>(const_cast<char *>("SELECT valor FROM qt_tipos")),
                SQL_NTS))
            || !SQL_SUCCEEDED(SQLFetch(stmt))
            || !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator)))
            buffer[0] = '?';
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return std::string(buffer);
    };
    EXPECT_EQ(driversText(), "1265,3400");
    // The order is the point of the test: the first reading must be made before this scope exists.
    // The same statement on the same connection then changes from a comma to a point, so the
    // difference comes from the C library's numeric locale and not from the data.
    const text::CNumericScope cNumbers;
    EXPECT_EQ(driversText(), "1265.3400");
}

// Dates are made from what the driver gave when first read: they follow their rows through
// deletes, appends, edits and cancels, a value written in their place is kept as written, and a
// row of more date columns than it has pending bits for reads the same.
TEST_F(QueryTest, DatesReadLateFollowTheirRows)
{
    // arg replaces both places of %1, so the number in the name is also the number of days added.
    // 70 columns are more than fit in 64 bits; d64 in the row of g = 3 is 67 days after 1 January,
    // that is 9 March 2026.
    QStringList columns;
    for (int i = 0; i < 70; ++i)
        columns << u"DATE '2026-01-01' + g + %1 AS d%1"_s.arg(i);
    db::Query q(database);
    q.setSql(u"SELECT g, "_s + columns.join(u", "_s)
        + u", timestamp '2026-01-01 08:00' + g * interval '1 minute' AS quando "
          u"FROM generate_series(1, 3) g ORDER BY g"_s);
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    const auto day = [](int g, int column) {
        return QDateTime(QDate(2026, 1, 1).addDays(g + column), QTime(0, 0));
    };
    q.first();
    q.deleteRecord(); // rows 2 and 3 are left
    q.append();
    q.fieldByName(u"g"_s).setValue(4);
    q.post();
    q.setRecNo(2); // g = 3
    q.edit();
    // A number is written over a date nobody has read yet, then cancelled. The loop below expects
    // the date again, so the cancel must restore the unread value and not the number.
    q.fieldByName(u"d0"_s).setValue(qulonglong(5));
    q.cancel();
    // There is neither edit() nor post() around this write, and the setRecNo calls below move away
    // from the row and back. The number must survive those moves, and in its own type.
    q.fieldByName(u"d1"_s).setValue(qulonglong(5)); // in Browse: kept
    struct Expect {
        int recNo, g;
    };
    // With g = 1 deleted, record 1 holds g = 2 and record 2 holds g = 3. Dates made from the old
    // row positions would be one day off in each column.
    for (const Expect e : { Expect { 1, 2 }, Expect { 2, 3 } }) {
        SCOPED_TRACE(e.g);
        q.setRecNo(e.recNo);
        EXPECT_EQ(q.fieldByName(u"g"_s).asInteger(), e.g);
        // The picks lie around the places where the bookkeeping can go wrong: the cancelled
        // column, the overwritten one, the last that fits in 64 bits, the first past it, and the
        // last of all.
        for (const int column : { 0, 1, 63, 64, 69 }) {
            SCOPED_TRACE(column);
            const QVariant v = q.fieldByName(u"d%1"_s.arg(column)).value();
            if (e.g == 3 && column == 1)
                EXPECT_EQ(v, QVariant(qulonglong(5)));
            else
                EXPECT_EQ(v, day(e.g, column));
        }
        EXPECT_EQ(q.fieldByName(u"quando"_s).value(), QDateTime(QDate(2026, 1, 1), QTime(8, e.g)));
    }
    // The appended row got a value for g alone. Its dates must be NULL and not leftovers of a
    // fetched row that once had this position.
    q.setRecNo(3);
    EXPECT_TRUE(q.fieldByName(u"d0"_s).isNull());
    EXPECT_TRUE(q.fieldByName(u"quando"_s).isNull());
    // The search starts with record 3 current and must land on record 2, so it cannot look forward
    // only. d64 also lies past the first 64 columns, and the locate must turn it into a date
    // before comparing.
    EXPECT_TRUE(q.locate(u"d64"_s, day(3, 64)));
    EXPECT_EQ(q.recNo(), 2);
}

// Texts, too, are made from what the driver gave when first read, and follow their rows the same
// way; a text stored in a cell's place is kept as written, even one that looks like what the
// dataset keeps for a text not yet read.
TEST_F(QueryTest, TextsReadLateFollowTheirRows)
{
    QStringList columns;
    for (int i = 0; i < 70; ++i)
        columns << u"CAST('Ação ' || g || '-' || %1 AS varchar(20)) AS t%1"_s.arg(i);
    db::Query q(database);
    q.setSql(u"SELECT g, "_s + columns.join(u", "_s)
        + u", CAST(NULL AS varchar(5)) AS nada, CAST('' AS varchar(5)) AS vazio "
          u"FROM generate_series(1, 3) g ORDER BY g"_s);
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    const auto text = [](int g, int column) { return u"Ação %1-%2"_s.arg(g).arg(column); };
    q.first();
    q.deleteRecord(); // rows 2 and 3 are left
    q.append();
    q.fieldByName(u"g"_s).setValue(4);
    q.post();
    q.setRecNo(2); // g = 3
    q.edit();
    // The text is replaced before its first reading and the edit is cancelled, so t0 of this row
    // must read as the fetched text again.
    q.fieldByName(u"t0"_s).setValue(u"outro"_s);
    q.cancel();
    // An unsigned 64-bit number in a text column is kept in its own type. The comparison below is
    // with a qulonglong, so turning it into the text 5, or reading it as a reference to fetched
    // text, would fail.
    q.fieldByName(u"t1"_s).setValue(qulonglong(5)); // in Browse: kept
    struct Expect {
        int recNo, g;
    };
    for (const Expect e : { Expect { 1, 2 }, Expect { 2, 3 } }) {
        SCOPED_TRACE(e.g);
        q.setRecNo(e.recNo);
        EXPECT_EQ(q.fieldByName(u"g"_s).asInteger(), e.g);
        for (const int column : { 0, 1, 63, 64, 69 }) {
            SCOPED_TRACE(column);
            const QVariant v = q.fieldByName(u"t%1"_s.arg(column)).value();
            if (e.g == 3 && column == 1)
                EXPECT_EQ(v, QVariant(qulonglong(5)));
            else
                EXPECT_EQ(v, QVariant(text(e.g, column)));
        }
        // NULL and the empty text must stay apart: nada reports isNull, while vazio has to equal a
        // QString variant. Qt treats a null QString and an empty one as equal, so either form
        // passes the second check.
        EXPECT_TRUE(q.fieldByName(u"nada"_s).isNull());
        EXPECT_EQ(q.fieldByName(u"vazio"_s).value(), QVariant(QString()));
    }
    q.setRecNo(3);
    EXPECT_TRUE(q.fieldByName(u"t0"_s).isNull());
    EXPECT_TRUE(q.locate(u"t2"_s, text(3, 2)));
    EXPECT_EQ(q.recNo(), 2);
    // valueAt counts rows and columns from 0 and does not depend on the current record. Row 0 is
    // now g = 2, and column 3 is t2 because g takes column 0, which gives "Ação 2-2" while record
    // 2 stays current.
    EXPECT_EQ(q.valueAt(0, 3), QVariant(text(2, 2)));
}

// The two spellings of the marker count as one parameter, and a third spelling sets it. With 2 in
// both places the conditions are id >= 2 and id - 1 < 2, so only id 2 is left; a wrong value in
// either place would change the rows.
TEST_F(QueryTest, ANameUsedTwiceBindsBothPlaces)
{
    check->exec(u"INSERT INTO qt_tipos (id, texto) VALUES (1, 'a'), (2, 'b'), (3, 'c')"_s);
    db::Query q(database);
    q.setSql(u"SELECT id FROM qt_tipos WHERE id >= :limite AND id - 1 < :LIMITE ORDER BY id"_s);
    EXPECT_EQ(q.paramCount(), 1);
    q.param(u"Limite"_s).setInteger(2);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(u"id"_s).asInteger(), 2);
}

// Three ways to give NULL are used: without a type, as a null variant, and with a type named. The
// second session counts the row only if all three columns are NULL, so one bind that failed to
// store NULL makes the count 0.
TEST_F(QueryTest, NullsBindAndRead)
{
    db::Query q(database);
    q.setSql(u"INSERT INTO qt_tipos (id, texto, valor, quando) VALUES (:id, :t, :v, :q)"_s);
    q.param(u"id"_s).setInteger(5);
    q.param(u"t"_s).setNull();
    q.param(u"v"_s).setValue(db::null());
    q.param(u"q"_s).setNull(db::ParamType::DateTime);
    q.execSql();
    EXPECT_EQ(
        check->scalar(
            u"SELECT count(*) FROM qt_tipos WHERE texto IS NULL AND valor IS NULL AND quando IS NULL"_s),
        u"1"_s);
}

// The value is set before the second text and not again, so a result of 8 shows that 7 was carried
// over by the marker's name. Asking for a name the current text lacks raises an error and does not
// create the parameter.
TEST_F(QueryTest, ParamsKeepTheirValuesAcrossTextChanges)
{
    db::Query q(database);
    q.setSql(u"SELECT CAST(:a AS integer) AS v"_s);
    q.param(u"a"_s).setInteger(7);
    q.setSql(u"SELECT CAST(:a AS integer) + 1 AS v"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"v"_s).asInteger(), 8);
    EXPECT_EQ(testdb::errorKind([&] { q.param(u"b"_s); }), db::Error::Parameter);
}

TEST_F(QueryTest, ErrorsCarryTheDriversTextAndTheStatement)
{
    db::Query q(database);
    q.setSql(u"SELECT * FROM no_such_table WHERE x = :x"_s);
    q.param(u"x"_s).setString(u"valor"_s);
    try {
        q.open();
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::Error::Statement);
        // 42P01 is PostgreSQL's code for a table that does not exist. The code is stable, while
        // the message text depends on the server's language.
        EXPECT_EQ(e.sqlState(), u"42P01"_s);
        ASSERT_FALSE(e.diagnostics().records.empty());
        EXPECT_EQ(e.message(), e.diagnostics().records.front().message); // unchanged
        EXPECT_TRUE(e.message().contains(u"no_such_table"_s)) << e.what();
        EXPECT_EQ(e.diagnostics().sql, q.sql());
        // Bound values are listed as name=value, which lets a failed statement be repeated from
        // its report.
        EXPECT_EQ(e.diagnostics().boundValues, QStringList { u"x=valor"_s });
    }
}

// The word stands both as a literal in the statement and as a bound value, so the two ways it
// could reach a report are covered. The run fails because the column does not exist, and the error
// must then carry neither the statement nor the values.
TEST_F(QueryTest, SensitiveStatementsKeepTheirTextOutOfErrors)
{
    db::Query q(database);
    q.setSensitive(true);
    q.setSql(u"SELECT secret_column_xyz FROM dual WHERE 'hunter2' = :p"_s);
    q.param(u"p"_s).setString(u"hunter2"_s);
    try {
        q.open();
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.diagnostics().sql.isEmpty());
        EXPECT_TRUE(e.diagnostics().boundValues.isEmpty());
        EXPECT_FALSE(e.diagnostics().toString().contains(u"hunter2"_s));
    }
}

TEST_F(QueryTest, MisuseGetsClearErrors)
{
    db::Query q(database);
    q.setSql(u"SELECT :never_set AS x FROM dual"_s);
    EXPECT_EQ(
        testdb::errorKind([&] { q.open(); }), db::Error::Parameter); // a parameter without a value
    q.setSql(u"DELETE FROM qt_tipos WHERE id = -1"_s);
    // The condition matches no row, so the test does not depend on whether the server ran the
    // DELETE before open() complained. The same text then runs through execSql, which shows that
    // the failed open left the query usable.
    EXPECT_EQ(testdb::errorKind([&] { q.open(); }), db::Error::Statement); // no result set
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 0);
}

TEST_F(QueryTest, CachedRowsOutliveTheStatementAndEditsAreNeverWritten)
{
    check->exec(u"INSERT INTO qt_tipos (id, texto) VALUES (1, 'um'), (2, 'dois')"_s);
    db::Query q(database);
    q.setSql(u"SELECT id, texto FROM qt_tipos ORDER BY id"_s);
    q.open();
    ASSERT_TRUE(q.locate(u"id"_s, 2));
    // The field is written without a call to edit() first, and post() then accepts the row. The
    // change lives in the dataset's memory alone, which the second session confirms by still
    // reading the old text.
    q.fieldByName(u"texto"_s).setString(u"alterado"_s);
    q.post();
    EXPECT_EQ(q.fieldByName(u"texto"_s).asString(), u"alterado"_s);
    EXPECT_EQ(check->scalar(u"SELECT texto FROM qt_tipos WHERE id = 2"_s), u"dois"_s);
}

TEST_F(QueryTest, QueryFindsItsDatabaseByName)
{
    db::Query q(u"querytestbase"_s); // names match without regard to case
    q.setSql(u"SELECT 1 AS um FROM dual"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"UM"_s).asInteger(), 1);
    // A query built from a plain name looks its database up in the constructor, so the error comes
    // before there is any text to run. A late-bound query puts this off until it is opened.
    EXPECT_EQ(testdb::errorKind([&] { db::Query(u"No_Such_Base"_s); }), db::Error::State);
}

// The name is resolved at each open(), not remembered: the same object fails before the database
// exists, works while it does, and fails again once it is destroyed. Setting the text needs no
// database.
TEST_F(QueryTest, LateBoundQueryFindsADatabaseMadeAfterIt)
{
    db::Query q(db::Query::LateBound {}, u"Late_Base"_s);
    q.setSql(u"SELECT 2 AS dois FROM dual"_s);
    EXPECT_EQ(testdb::errorKind([&] { q.open(); }), db::Error::State);
    {
        db::Database late(u"Late_Base"_s);
        late.setHandle(host->handle());
        q.open();
        EXPECT_EQ(q.fieldByName(u"DOIS"_s).asInteger(), 2);
        late.setHandle(nullptr);
    }
    EXPECT_EQ(testdb::errorKind([&] { q.open(); }), db::Error::State); // gone again
}

TEST_F(QueryTest, PostgreSqlDialectStatementsRun)
{
    const db::Dialect &d = database.dialect();
    ASSERT_EQ(d.kind(), db::Dialect::Kind::PostgreSQL);
    // The sequence stays in the database between runs, so the test cannot know its next number. It
    // compares two draws instead, which holds as long as nobody else draws from it in between.
    check->exec(u"CREATE SEQUENCE IF NOT EXISTS velka.seq_teste"_s);

    db::Query q(database);
    q.setSql(d.serverClockQuery());
    q.open();
    // The server's clock may differ from this machine's by up to a minute, here written as a
    // fraction of a day.
    EXPECT_NEAR(q.fieldByName(u"Data"_s).asDateTime(), text::now(), 1.0 / 24 / 60);

    q.setSql(d.nextValueQuery(u"VELKA.SEQ_TESTE"_s));
    q.open();
    const double first = q.fieldByName(u"SEQUENCIAL"_s).asFloat();
    // Opening an open query again runs the statement again; rows kept from the first run would
    // return the same number twice.
    q.open();
    EXPECT_EQ(q.fieldByName(u"SEQUENCIAL"_s).asFloat(), first + 1);

    q.setSql(d.currentUserQuery());
    q.open();
    // The suite must connect as the user postgres; the oid compared below is looked up for that
    // role as well.
    EXPECT_EQ(q.fieldByName(u"USER"_s).asString(), u"postgres"_s);

    q.setSql(d.currentUserIdQuery());
    q.open();
    EXPECT_EQ(q.fieldByName(u"CODIGO_USER"_s).asInteger(),
        check->scalar(u"SELECT oid FROM pg_roles WHERE rolname = 'postgres'"_s).toInt());

    // Traced with the values bound below: 31 December 18:00 plus two days is 2 January 18:00, cut
    // to the date. In "ab-12/3" the slash is the sixth character, counted from 1, and a missing
    // character gives 0. The function returns the digits, 123. The marker :s is bound once for
    // three places.
    q.setSql(u"SELECT "_s + d.truncDate(d.addDays(u"CAST(:d AS timestamp)"_s, u"2"_s))
        + u" AS t, "_s + d.sessionContext(u"DB_NAME"_s) + u" AS db, "_s
        + d.functionCall(u"VELKA.SO_NUMERO"_s, { u":s"_s }) + u" AS n, "_s
        + d.position(u"'/'"_s, u":s"_s) + u" AS barra, "_s + d.position(u"'#'"_s, u":s"_s)
        + u" AS nenhum FROM dual"_s);
    q.param(u"d"_s).setDateTime(text::encodeDate(2026, 12, 31) + 0.75);
    q.param(u"s"_s).setString(u"ab-12/3"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"t"_s).asDateTime(), text::encodeDate(2027, 1, 2));
    EXPECT_EQ(q.fieldByName(u"db"_s).asString(), testdb::databaseName());
    EXPECT_EQ(q.fieldByName(u"n"_s).asString(), u"123"_s);
    EXPECT_EQ(q.fieldByName(u"barra"_s).asInteger(), 6);
    EXPECT_EQ(q.fieldByName(u"nenhum"_s).asInteger(), 0);

    // The procedure and the function run as two statements on one connection, and the value set by
    // the first must still be there for the second.
    q.setSql(d.procedureCall(u"VELKA.PKG_VELKA.SET_EMPRESA"_s, { u":empresa"_s }));
    q.param(u"empresa"_s).setFloat(4);
    q.execSql();
    q.setSql(
        u"SELECT "_s + d.functionCall(u"VELKA.PKG_VELKA.Get_Empresa"_s) + u" AS e FROM dual"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"e"_s).asInteger(), 4);
}

} // namespace

namespace {

// The database turns a text parameter into the type the statement needs, as it does a literal.
TEST_F(QueryTest, TextParametersTakeTheTypeTheStatementNeeds)
{
    check->exec(u"INSERT INTO qt_tipos (id, valor, dia) VALUES (7, 2.5, '2026-12-15')"_s);
    db::Query q(database);
    q.setSql(u"SELECT id FROM qt_tipos WHERE id = :1 AND valor = :v AND dia = :d"_s);
    q.param(u"1"_s).setString(u"7"_s);
    q.param(u"v"_s).setString(u"2.5"_s);
    // The day comes first, so the connection's DateStyle must be day-month-year: PostgreSQL in
    // month-first order would refuse a month 15.
    q.param(u"d"_s).setString(u"15/12/2026"_s);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    // Only :1 gets a new value for this text. The texts for :v and :d are kept from the query
    // before and are converted again, this time to the types of the columns they are inserted
    // into.
    q.setSql(u"INSERT INTO qt_tipos (id, valor, dia) VALUES (:1, :v, :d)"_s);
    q.param(u"1"_s).setString(u"8"_s);
    q.execSql();
    EXPECT_EQ(check->scalar(u"SELECT valor || ' ' || dia FROM qt_tipos WHERE id = 8"_s),
        u"2.5000 2026-12-15"_s);
}

// A prepared statement is parsed once and run with each run's values, whatever their types
// turn out to be; a query that reads rows gives them all every time.
TEST_F(QueryTest, PreparedStatementsRunAgainWithNewValues)
{
    db::Query insert(database);
    // The query is marked as prepared before it has a text, so the mark must apply to the text set
    // afterwards.
    insert.prepare();
    insert.setSql(u"INSERT INTO qt_tipos (id, texto, grande) VALUES (:id, :texto, :grande)"_s);
    struct Run {
        const char *label;
        qint64 id;
        QVariant texto;
        qint64 grande;
    };
    // The order of the runs matters. The first two bind the same types and share one prepared
    // statement, which is why the first entry counted below is 2. The third binds grande as a
    // wider type, and the last two go on to a NULL and back to a narrow one.
    const Run runs[] = {
        { "first", 1, u"um"_s, 10 },
        { "same types", 2, u"dois"_s, 20 },
        { "a value past 32 bits", 3, u"três"_s, 5'000'000'000 },
        { "NULL", 4, db::null(), 40 },
        { "back to 32 bits", 5, u"cinco"_s, 50 },
    };
    for (const Run &r : runs) {
        SCOPED_TRACE(r.label);
        insert.param(u"id"_s).setInteger(r.id);
        insert.param(u"texto"_s).setValue(r.texto);
        insert.param(u"grande"_s).setInteger(r.grande);
        insert.execSql();
        EXPECT_EQ(insert.rowsAffected(), 1);
    }
    EXPECT_EQ(check->scalar(u"SELECT string_agg(id || ':' || coalesce(texto, '-') || ':' || "
                            u"grande, ',' ORDER BY id) FROM qt_tipos"_s),
        u"1:um:10,2:dois:20,3:três:5000000000,4:-:40,5:cinco:50"_s);
    // The server holds the text prepared, run under the one name as long as the types held.
    EXPECT_EQ(host->scalar(u"SELECT string_agg(CAST(generic_plans + custom_plans AS text), ',' "
                           u"ORDER BY prepare_time) FROM pg_prepared_statements WHERE statement "
                           u"LIKE 'INSERT INTO qt_tipos%'"_s)
                  .split(u',')
                  .first(),
        u"2"_s);

    db::Query select(database);
    select.prepare();
    select.setSql(u"SELECT id, texto FROM qt_tipos WHERE id >= :de ORDER BY id"_s);
    // The rows are 1 to 5, so a start of 3 gives three rows and 6 gives none. The last start
    // repeats the first, to show that an empty result leaves the prepared query able to return
    // rows again.
    for (int de : { 1, 3, 6, 1 }) {
        SCOPED_TRACE(de);
        select.param(u"de"_s).setInteger(de);
        select.open();
        EXPECT_EQ(select.recordCount(), std::max(0, 6 - de));
    }
    // A new text, a transaction's end and a connection given up all leave the query usable.
    db::UnitOfWork t(database);
    // The limit of 3 is set once, and all three later runs must find rows 1 and 2 with it. The
    // query is thus carried through a commit and through a handle taken away and given back,
    // without being set up again.
    select.setSql(u"SELECT count(*) AS n FROM qt_tipos WHERE id < :ate"_s);
    select.param(u"ate"_s).setInteger(3);
    select.open();
    EXPECT_EQ(select.fieldByName(u"n"_s).asInteger(), 2);
    t.commit();
    select.open();
    EXPECT_EQ(select.fieldByName(u"n"_s).asInteger(), 2);
    database.setHandle(nullptr);
    database.setHandle(host->handle());
    select.open();
    EXPECT_EQ(select.fieldByName(u"n"_s).asInteger(), 2);
}

// Whether psqlODBC hands the rows over in blocks (a cursor, declared in a transaction of its own
// under auto-commit) or the whole result first, a run leaves nothing open: once open() or
// execSql() returns, or throws, the connection is idle, outside any transaction, and what a
// statement wrote is there for another connection to read.
TEST_F(QueryTest, EveryRunLeavesTheConnectionIdle)
{
    // This connection is local to the test, while the Database it is attached to belongs to the
    // fixture and lives longer.
    testdb::HostConnection whole(
        testdb::odbcAttributes(testdb::databaseName(), testdb::Reads::Whole));
    struct Run {
        const char *label;
        QString sql;
        bool open, kept, fails;
    };
    // The failing read divides by zero at g = 4500, so 4,499 good rows come first and the error
    // arrives in the middle of fetching. That is where a cursor or its transaction could be left
    // open.
    const Run runs[] = {
        { "a read of many blocks", u"SELECT g FROM generate_series(1, 5000) g"_s, true, false,
            false },
        { "the same, kept prepared", u"SELECT g FROM generate_series(1, 5000) g"_s, true, true,
            false },
        { "a read that fails after its first blocks",
            u"SELECT 1 / (4500 - g) FROM generate_series(1, 5000) g"_s, true, false, true },
        { "the same, kept prepared", u"SELECT 1 / (4500 - g) FROM generate_series(1, 5000) g"_s,
            true, true, true },
        { "a query run for its effect", u"SELECT g FROM generate_series(1, 5000) g"_s, false, false,
            false },
        { "a write", u"INSERT INTO qt_tipos (id, texto) VALUES (7, 'sete')"_s, false, false,
            false },
        { "a write kept prepared", u"INSERT INTO qt_tipos (id, texto) VALUES (8, 'oito')"_s, false,
            true, false },
        { "a read that returns rows of a write",
            u"INSERT INTO qt_tipos (id, texto) VALUES (9, 'nove') RETURNING id"_s, true, false,
            false },
    };
    for (testdb::HostConnection *connection : { host, &whole }) {
        SCOPED_TRACE(connection == host ? "block reads" : "the whole result first");
        check->exec(u"TRUNCATE qt_tipos"_s);
        database.setHandle(connection->handle());
        // The backend's number lets the second session look at this connection from outside; a
        // query on the connection itself would change the state it reports.
        const QString pid = connection->scalar(u"SELECT pg_backend_pid()"_s);
        for (const Run &r : runs) {
            SCOPED_TRACE(r.label);
            db::Query q(database);
            if (r.kept) q.prepare();
            q.setSql(r.sql);
            // The second run starts from whatever the first left behind, which shows whether a
            // failed or finished read hinders the next one on the same query object.
            for (int time = 0; time < 2; ++time) {
                bool failed = false;
                try {
                    r.open ? q.open() : q.execSql();
                } catch (const db::Error &) {
                    failed = true;
                }
                EXPECT_EQ(failed, r.fails);
                // PostgreSQL reports "idle in transaction" when a transaction is still open, so
                // plain idle rules that out. The second part checks that no transaction number is
                // held.
                EXPECT_EQ(check->scalar(u"SELECT state || ' ' || (backend_xid IS NULL) FROM "
                                        u"pg_stat_activity WHERE pid = "_s
                              + pid),
                    u"idle true"_s);
                if (r.open && !r.fails) {
                    EXPECT_EQ(q.recordCount(), r.sql.startsWith(u"SELECT"_s) ? 5000 : 1);
                }
                // The INSERT texts have fixed ids, so a second run would break the primary key.
                if (r.sql.startsWith(u"INSERT"_s)) break;
            }
        }
        EXPECT_EQ(check->scalar(u"SELECT string_agg(texto, ',' ORDER BY id) FROM qt_tipos"_s),
            u"sete,oito,nove"_s);
    }
    // whole closes its connection when this function returns, before TearDown runs, so the
    // database must be moved off its handle first.
    database.setHandle(host->handle());
}

// A step's kept query: the same text hands back the one query, open as it was; another text
// runs in its place, and going back runs the first again.
TEST_F(QueryTest, AKeptQueryRunsTheTextItIsGiven)
{
    check->exec(u"INSERT INTO qt_tipos (id, texto) VALUES (1, 'um'), (2, 'dois')"_s);
    std::unique_ptr<db::Query> slot;
    const QString porId = u"SELECT texto FROM qt_tipos WHERE id = :id"_s;
    const QString contagem = u"SELECT count(*) AS n FROM qt_tipos WHERE id >= :id"_s;
    db::Query &first = db::prepared(slot, database, porId);
    first.param(u"id"_s).setInteger(2);
    first.open();
    // The texts are held by reference and must outlive the table; both are locals declared above
    // it.
    struct Case {
        const char *label;
        const QString &sql;
        bool stillOpen;
        QString field, value;
    };
    // The id 2 is set once before the loop and kept by the marker's name across the changes of
    // text. The count of ids from 2 up is therefore 1, and the other text finds "dois".
    const Case cases[] = {
        { "the same text", porId, true, u"texto"_s, u"dois"_s },
        { "another text", contagem, false, u"n"_s, u"1"_s },
        { "the first again", porId, false, u"texto"_s, u"dois"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        db::Query &q = db::prepared(slot, database, c.sql);
        EXPECT_EQ(&q, &first);
        // This must be checked before the open() below, which would make the query active in each
        // case.
        EXPECT_EQ(q.active(), c.stillOpen);
        q.open();
        EXPECT_EQ(q.fieldByName(c.field).asString(), c.value);
    }
}

// A kept text that costs to build is built once, at the slot's first use; later uses hand the
// kept query back without calling the builder.
TEST_F(QueryTest, AKeptQueryBuildsItsTextOnlyAtItsFirstUse)
{
    // Here the text is given as a function to call. The ids differ between uses while the text
    // does not, so one build and one query object must serve three runs with different values.
    check->exec(u"INSERT INTO qt_tipos (id, texto) VALUES (1, 'um'), (2, 'dois')"_s);
    std::unique_ptr<db::Query> slot;
    int built = 0;
    const auto porId = [&] {
        ++built;
        return u"SELECT texto FROM qt_tipos WHERE id = :id"_s;
    };
    db::Query *first = nullptr;
    for (int id : { 1, 2, 1 }) {
        SCOPED_TRACE(id);
        db::Query &q = db::prepared(slot, database, porId);
        if (!first) first = &q;
        EXPECT_EQ(&q, first);
        q.param(u"id"_s).setInteger(id);
        q.open();
        EXPECT_EQ(q.fieldByName(u"texto"_s).asString(), id == 1 ? u"um"_s : u"dois"_s);
    }
    EXPECT_EQ(built, 1);
}

// Statements kept by shape: a shape's text is built at its first use only, each shape keeps its
// own query (a batch of two rows and one of one are two), a text is its own shape, and a kept
// query's row parameters are found once and bind the rows' values.
TEST_F(QueryTest, KeptStatementsKeepAQueryPerShape)
{
    check->exec(u"INSERT INTO qt_tipos (id, texto) VALUES (1, 'um'), (2, 'dois'), (3, 'tres')"_s);
    db::KeptStatements kept(database);
    QHash<QString, int> built;
    const auto batch = [&](qsizetype rows) -> db::Query & {
        // The number of rows is part of the key because the text has one marker per row. Under a
        // shared key, a batch of one would be handed the text with two markers.
        const QString shape = u"contagem|"_s + QString::number(rows);
        return kept(shape, [&] {
            ++built[shape];
            QStringList markers;
            for (qsizetype i = 0; i < rows; ++i)
                markers << u":k"_s + QString::number(i);
            return u"SELECT count(*) AS n FROM qt_tipos WHERE id IN ("_s + markers.join(u", "_s)
                + u')';
        });
    };
    struct Case {
        QList<int> ids;
        int found;
    };
    // The third and fourth cases meet the one-row and two-row shapes again with other ids, so they
    // must run on kept queries. The pair 2 and 9 counts 1 because there is no row 9.
    const Case cases[] = { { { 1, 2 }, 2 }, { { 3 }, 1 }, { { 2, 9 }, 1 }, { { 9 }, 0 } };
    QHash<qsizetype, db::Query *> queries;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ids.size());
        db::Query &q = batch(c.ids.size());
        // On the first use of a size the default is the query itself, so the check passes
        // trivially; from the second use on it compares with the remembered address.
        EXPECT_EQ(queries.value(c.ids.size(), &q), &q);
        queries.insert(c.ids.size(), &q);
        const std::vector<db::Param *> &keys = kept.rowParams(q, "k", c.ids.size());
        ASSERT_EQ(keys.size(), size_t(c.ids.size()));
        // Comparing addresses, not contents, shows that the list is kept and not rebuilt on each
        // call.
        EXPECT_EQ(&kept.rowParams(q, "k", c.ids.size()), &keys);
        for (qsizetype i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(keys[size_t(i)], &q.param(u"k"_s + QString::number(i)));
            keys[size_t(i)]->setInteger(c.ids[i]);
        }
        q.open();
        EXPECT_EQ(q.fieldByName(u"n"_s).asInteger(), c.found);
    }
    // Two sizes must have two query objects, and the counters below show that four batches built
    // two texts.
    EXPECT_NE(queries.value(1), queries.value(2));
    EXPECT_EQ(built, (QHash<QString, int> { { u"contagem|1"_s, 1 }, { u"contagem|2"_s, 1 } }));
    const QString texto = u"SELECT texto FROM qt_tipos WHERE id = 3"_s;
    db::Query &own = kept(texto);
    EXPECT_EQ(&kept(texto), &own);
    own.open();
    EXPECT_EQ(own.fieldByName(u"texto"_s).asString(), u"tres"_s);
}

// The layer's own texts, shown where the driver has nothing to say, reach the user in
// Portuguese: the message and the technical text's heading.
// Every bind and fetch a statement makes, as the driver is handed it: the C and SQL types are
// the ones Oracle's own ODBC driver documents (no 64-bit C type; keys in their integer type),
// and the values arrive whole in the database and back.
class TypeRecorder {
public:
    // Not forwarding, the uses reach no one else: not the suite's hold on Oracle's types, for a
    // test of what it would refuse.
    explicit TypeRecorder(bool forward = true)
    {
        // Setting a sink returns the one that was there, and this object keeps it to pass uses on
        // and to put back. The name is copied into a string of its own, since the recorded use is
        // read after the call is over. The sink holds this object's address, so a recorder must
        // stay where it was made.
        m_previous = db::setOdbcTypeSink([this, forward](const db::OdbcTypeUse &use) {
            uses.push_back({ use.kind, use.cType, use.sqlType, use.name.toString(), use.columnSize,
                use.oracleSqlType, use.oracleRefuses });
            if (m_previous && forward) m_previous(use);
        });
    }
    // Recorders that overlap must end in the reverse order of their making; otherwise a sink
    // pointing at a destroyed recorder would be put back.
    ~TypeRecorder() { db::setOdbcTypeSink(std::move(m_previous)); }
    struct Use {
        db::OdbcTypeUse::Kind kind;
        short cType, sqlType;
        QString name;
        unsigned long long columnSize;
        short oracleSqlType;
        bool oracleRefuses;
    };
    std::vector<Use> uses;

private:
    db::OdbcTypeSink m_previous;
};

TEST_F(QueryTest, BindsUseTheTypesOraclesDriverTakes)
{
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    // Each row gives a column, a way of setting the parameter, the types expected on both
    // databases and the text the server should hold. A NULL is expected as an empty text.
    struct Case {
        const char *label;
        const char *column;
        std::function<void(db::Param &)> set;
        short cType;
        short sqlType;       // on this connection (psqlODBC)
        short oracleSqlType; // what Oracle's dialect binds it with
        QString stored;
    };
    // How a wide integer and a block of bytes are bound depends on the dialect, so the expected
    // type is asked of this connection's dialect and not written out.
    const short wide = database.dialect().wideIntegerSqlType();
    const short blob = database.dialect().blobSqlType();
    // The pairs sit on both sides of the 32-bit limit: 2147483647 goes as an integer, and
    // 2147483648 as digits in a text with a numeric type. A key given as a double follows the same
    // rule when it is whole, while 1.5 stays a double.
    const Case cases[] = {
        { "an integer within 32 bits", "grande", [](db::Param &p) { p.setInteger(2147483647); },
            SQL_C_SLONG, SQL_INTEGER, SQL_INTEGER, u"2147483647"_s },
        { "the least within 32 bits", "grande", [](db::Param &p) { p.setInteger(-2147483648LL); },
            SQL_C_SLONG, SQL_INTEGER, SQL_INTEGER, u"-2147483648"_s },
        { "an integer past 32 bits", "grande", [](db::Param &p) { p.setInteger(2147483648LL); },
            SQL_C_WCHAR, wide, SQL_NUMERIC, u"2147483648"_s },
        { "the least 64-bit integer", "grande", [&](db::Param &p) { p.setInteger(least); },
            SQL_C_WCHAR, wide, SQL_NUMERIC, u"-9223372036854775808"_s },
        { "an integer null", "grande", [](db::Param &p) { p.setNull(db::ParamType::Integer); },
            SQL_C_SLONG, SQL_INTEGER, SQL_INTEGER, u""_s },
        { "a key held as a double", "grande", [](db::Param &p) { p.setKey(123456.0); }, SQL_C_SLONG,
            SQL_INTEGER, SQL_INTEGER, u"123456"_s },
        { "a key past 32 bits held as a double", "grande",
            [](db::Param &p) { p.setKey(9'000'000'000.0); }, SQL_C_WCHAR, wide, SQL_NUMERIC,
            u"9000000000"_s },
        { "a fraction given as a key stays a number", "valor", [](db::Param &p) { p.setKey(1.5); },
            SQL_C_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, u"1.5000"_s },
        { "a number", "valor", [](db::Param &p) { p.setFloat(1234.5678); }, SQL_C_DOUBLE,
            SQL_DOUBLE, SQL_DOUBLE, u"1234.5678"_s },
        { "a whole number from a variant", "grande",
            [](db::Param &p) { p.setValue(QVariant(qlonglong(77))); }, SQL_C_SLONG, SQL_INTEGER,
            SQL_INTEGER, u"77"_s },
        { "a text", "texto", [](db::Param &p) { p.setString(u"Ação"_s); }, textC(), SQL_WVARCHAR,
            SQL_VARCHAR, u"Ação"_s },
        { "a long text", "memo", [](db::Param &p) { p.setClob(u"ç"_s); }, textC(), SQL_WLONGVARCHAR,
            SQL_LONGVARCHAR, u"ç"_s },
        { "a text null", "texto", [](db::Param &p) { p.setNull(); }, textC(), SQL_WVARCHAR,
            SQL_VARCHAR, u""_s },
        { "a date", "dia", [](db::Param &p) { p.setDate(text::encodeDate(2026, 12, 15)); },
            SQL_C_TYPE_DATE, SQL_TYPE_DATE, SQL_TYPE_DATE, u"2026-12-15"_s },
        { "a date and time", "quando",
            [](db::Param &p) {
                // The milliseconds are 250, but PostgreSQL prints no trailing zeros, hence 10.25
                // in the expected text.
                p.setDateTime(text::encodeDate(2026, 12, 15) + text::encodeTime(13, 45, 10, 250));
            },
            SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
            u"2026-12-15 13:45:10.25"_s },
        // psqlODBC reads bytea back as hex digits
        { "bytes", "dados", [](db::Param &p) { p.setBlob(QByteArray("\x01\xff", 2)); },
            SQL_C_BINARY, blob, SQL_LONGVARBINARY, u"01ff"_s },
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString column = QString::fromLatin1(c.column);
        // The recorder is made anew for each case, and the id is written into the text rather than
        // bound, so exactly one use must be recorded.
        TypeRecorder recorder;
        db::Query insert(database);
        insert.setSql(u"INSERT INTO qt_tipos (id, %1) VALUES (%2, :v)"_s.arg(column).arg(++id));
        c.set(insert.param(u"v"_s));
        insert.execSql();
        ASSERT_EQ(recorder.uses.size(), 1u);
        const auto &use = recorder.uses.front();
        EXPECT_EQ(use.kind, db::OdbcTypeUse::Bind);
        EXPECT_EQ(use.name, u"v"_s);
        EXPECT_EQ(use.cType, c.cType);
        EXPECT_EQ(use.sqlType, c.sqlType);
        EXPECT_EQ(use.oracleSqlType, c.oracleSqlType);
        // The recorded use is put back into the form the rule takes, with the type Oracle's
        // dialect would bind. An empty refusal means it is accepted, and comparing texts prints
        // the reason when it is not.
        db::OdbcTypeUse onOracle { use.kind, use.cType, use.sqlType, 1, use.name, {} };
        onOracle.oracleSqlType = use.oracleSqlType;
        EXPECT_EQ(testdb::oracleRefusal(onOracle).toStdString(), "");
        EXPECT_EQ(check->scalar(u"SELECT %1 FROM qt_tipos WHERE id = %2"_s.arg(column).arg(id))
                      .toStdString(),
            c.stored.toStdString());
    }
}

// A text goes to Oracle in the database's character types at every length and mix of letters the
// users write, sized in bytes of the database's character set (UTF-8 here, what an accented text
// takes in an AL32UTF8 database); on
// this connection it is found by a comparison with a column, stored whole and read back whole by
// an independent client.
TEST_F(QueryTest, TextsGoToOracleInTheCharacterTypesSizedInBytes)
{
    check->exec(u"CREATE TABLE IF NOT EXISTS qt_textos (id integer PRIMARY KEY, "
                "curto varchar(4000), longo text)"_s);
    // The fixture's setup clears qt_tipos only, so rows of an earlier run must be removed here
    // before the ids start again at 1.
    check->exec(u"TRUNCATE qt_textos"_s);
    const QString folder = u"/mnt/rede/Área de Trabalho/Importações do Roteirizador/"
                           "Distribuição São João/2026/Dezembro/Rotas Visilog"_s;
    // 2 to the power 19 letters of two bytes each make 1,048,576 bytes, the size expected in the
    // table below.
    const QString oneMegabyte = QString(1 << 19, u'ã');
    struct Case {
        const char *label;
        QString value;
        bool clob;
        unsigned long long columnSize;
    };
    // The sizes are UTF-8 bytes: 16 letters with three accents give 19, a separate combining
    // accent takes two bytes and makes "José" 6, and the cup takes four after three plain letters.
    // The empty text is bound with size 1, although it stores 0 bytes.
    const Case cases[] = {
        { "a plate", u"ABC1D23"_s, false, 7 },
        { "a name with accents", u"Açougue São José"_s, false, 19 },
        { "an accented folder past 100 bytes", folder, false, 111 },
        { "a letter and its combining accent", u"José"_s, false, 6 },
        { "a character outside the basic plane", u"Caf🍵"_s, false, 7 },
        { "2,000 accented letters: 4,000 bytes", QString(2000, u'ç'), false, 4000 },
        { "an empty text", u""_s, false, 1 },
        { "a long text of a megabyte of accented letters", oneMegabyte, true, 1 << 20 },
        { "a long text with a folder", folder, true, 111 },
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++id;
        const QString column = c.clob ? u"longo"_s : u"curto"_s;
        {
            // The inner scope ends the recording before the lookup below binds its own text. The
            // binds come in the order of the markers, so the last is the text and the first is the
            // id.
            TypeRecorder recorder;
            db::Query insert(database);
            insert.setSql(u"INSERT INTO qt_textos (id, %1) VALUES (:id, :v)"_s.arg(column));
            insert.param(u"id"_s).setInteger(id);
            if (c.clob)
                insert.param(u"v"_s).setClob(c.value);
            else
                insert.param(u"v"_s).setString(c.value);
            insert.execSql();
            ASSERT_EQ(recorder.uses.size(), 2u);
            const auto &use = recorder.uses.back();
            EXPECT_EQ(use.cType, textC());
            EXPECT_EQ(use.oracleSqlType, c.clob ? SQL_LONGVARCHAR : SQL_VARCHAR);
            EXPECT_EQ(use.columnSize, c.columnSize);
        }
        // The length expected here comes from the text itself and not from the table, since the
        // empty text is 0 bytes long when stored.
        EXPECT_EQ(
            check->scalar(
                u"SELECT octet_length(%1) FROM qt_textos WHERE id = %2"_s.arg(column).arg(id)),
            QString::number(c.value.toUtf8().size()));
        EXPECT_EQ(
            check->scalar(u"SELECT md5(%1) FROM qt_textos WHERE id = %2"_s.arg(column).arg(id)),
            QString::fromLatin1(
                QCryptographicHash::hash(c.value.toUtf8(), QCryptographicHash::Md5).toHex()));
        // No two values within one column are equal, so the comparison must find exactly this row.
        // A text altered on its way in as a parameter would find none.
        db::Query found(database);
        found.setSql(u"SELECT id, %1 AS v FROM qt_textos WHERE %1 = :v"_s.arg(column));
        if (c.clob)
            found.param(u"v"_s).setClob(c.value);
        else
            found.param(u"v"_s).setString(c.value);
        found.open();
        ASSERT_EQ(found.recordCount(), 1);
        EXPECT_EQ(found.fieldByName(u"id"_s).asInteger(), id);
        EXPECT_EQ(found.fieldByName(u"v"_s).asString(), c.value);
    }
}

// A text's bytes are counted in the character set of the database it goes to, read when the
// connection is attached: Oracle's limit (4,000 bytes in a statement, 32,767 in a PL/SQL block's
// bind) refuses no text the database holds within it and lets none past it through. The bytes
// are the ones the database itself stores, read back by an independent client.
TEST_F(QueryTest, TheTextLimitIsCountedInTheDatabasesCharacterSet)
{
    const QString latin = testdb::databaseName() + u"_win1252"_s;
    const auto dropLatin = [&] {
        // PostgreSQL refuses to drop the database one is connected to, so this runs from postgres.
        // FORCE ends sessions that are still open on it.
        testdb::psql(u"DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)"_s.arg(latin), u"postgres"_s);
    };
    // A run that stopped halfway may have left the database behind, and creating it again would
    // fail.
    dropLatin();
    // A database with another encoding than the template's can be made from template0 only, and
    // the C locale goes with any encoding.
    testdb::psql(u"CREATE DATABASE \"%1\" ENCODING 'WIN1252' LC_COLLATE 'C' LC_CTYPE 'C' "
                 "TEMPLATE template0"_s.arg(latin),
        u"postgres"_s);
    // A column for the statements, one for the blocks: the PostgreSQL texts of the two differ.
    const QString table
        = u"CREATE TABLE qt_limite (id integer PRIMARY KEY, texto text, bloco text)"_s;
    check->exec(u"DROP TABLE IF EXISTS qt_limite"_s);
    check->exec(table);
    testdb::psql(table, latin);
    struct Case {
        const char *label;
        bool singleByte; // the WIN1252 database, else this one (UTF8)
        QString value;
        bool plsqlBlock;
        unsigned long long bytes; // in the database's set
        bool refused;             // by Oracle's limit
    };
    const QString a = u"a"_s;
    // The numbers sit just under, on and just over each limit: 1,999 letters of two bytes plus one
    // make 3,999, and 16,383 plus one make 32,767. In WIN1252 an accented letter is one byte, and
    // so are the euro sign and the curly quote, which take three each in UTF-8.
    const Case cases[] = {
        { "3,999 bytes of UTF-8", false, QString(1999, u'ç') + a, false, 3999, false },
        { "4,000 bytes of UTF-8", false, QString(2000, u'ç'), false, 4000, false },
        { "4,001 bytes of UTF-8", false, QString(2000, u'ç') + a, false, 4001, true },
        { "4,000 letters, one accented: 4,001 bytes of UTF-8", false, u"ç"_s + QString(3999, u'a'),
            false, 4001, true },
        { "5,000 bytes of UTF-8 bound in a PL/SQL block", false, QString(2500, u'ç'), true, 5000,
            false },
        { "32,767 bytes of UTF-8 in a PL/SQL block", false, QString(16383, u'ç') + a, true, 32767,
            false },
        { "32,768 bytes of UTF-8 in a PL/SQL block", false, QString(16384, u'ç'), true, 32768,
            true },
        { "4,000 accented letters in WIN1252", true, QString(4000, u'ç'), false, 4000, false },
        { "3,998 accented letters and two of Windows' own signs", true,
            QString(3998, u'é') + u"€“"_s, false, 4000, false },
        { "3,999 accented letters in WIN1252", true, QString(3999, u'ã'), false, 3999, false },
        { "4,001 accented letters in WIN1252", true, QString(4001, u'ç'), false, 4001, true },
        { "32,767 accented letters in WIN1252 in a PL/SQL block", true, QString(32767, u'õ'), true,
            32767, false },
    };
    {
        // The scope closes the connection to the second database before that database is dropped.
        testdb::HostConnection onLatin(testdb::odbcAttributes(latin));
        int id = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            ++id;
            // The case decides which database the handle leads to. Attaching reads the character
            // set again, so the same Database object must change from two bytes for ç to one and
            // back.
            database.setHandle(c.singleByte ? onLatin.handle() : host->handle());
            EXPECT_EQ(database.characterSet().name(), c.singleByte ? u"WIN1252"_s : u"UTF8"_s);
            EXPECT_EQ(database.characterSet().singleByte(), c.singleByte);
            // A PostgreSQL statement whose Oracle side is a block: what the check holds its binds
            // to is the Oracle text's limit.
            const QString column = c.plsqlBlock ? u"bloco"_s : u"texto"_s;
            const QString plain = u"INSERT INTO qt_limite (id, %1) VALUES (:id, :v)"_s.arg(column);
            if (c.plsqlBlock && !db::oracletext::recording()) continue; // no Oracle text to hold
            // On this connection choose returns the plain statement but links it with the Oracle
            // block. The limit for the binds is then the block's 32,767 bytes, although PostgreSQL
            // never sees a block.
            const QString sql = c.plsqlBlock
                ? database.dialect().choose(u"BEGIN %1; END;"_s.arg(plain), plain)
                : plain;
            // Nothing is passed on from here, because several cases are meant to be refused and
            // the suite's own hold on types would count them as failures.
            TypeRecorder recorder(false);
            db::Query insert(database);
            insert.setSql(sql);
            insert.param(u"id"_s).setInteger(id);
            insert.param(u"v"_s).setString(c.value);
            // The insert succeeds for the refused texts too: PostgreSQL's text column has no such
            // limit, and the refusal is noted in the recorded use rather than raised.
            insert.execSql();
            ASSERT_EQ(recorder.uses.size(), 2u);
            const auto &use = recorder.uses.back();
            EXPECT_EQ(use.columnSize, c.bytes);
            EXPECT_EQ(use.oracleRefuses, c.refused);
            db::OdbcTypeUse onOracle { use.kind, use.cType, use.sqlType, 2, use.name, {} };
            onOracle.columnSize = use.columnSize;
            onOracle.oracleSqlType = use.oracleSqlType;
            onOracle.oracleRefuses = use.oracleRefuses;
            EXPECT_EQ(testdb::oracleRefusal(onOracle).isEmpty(), !c.refused);
            // The length is counted in the database's own encoding, but the digest is taken after
            // conversion to UTF-8, so one expected digest serves both databases.
            const QString stored = testdb::psql(
                u"SELECT octet_length(%1) || ' ' || md5(convert_to(%1, 'UTF8')) FROM qt_limite "
                "WHERE id = %2"_s.arg(column)
                    .arg(id),
                c.singleByte ? latin : testdb::databaseName());
            EXPECT_EQ(stored,
                u"%1 %2"_s.arg(c.bytes).arg(QString::fromLatin1(
                    QCryptographicHash::hash(c.value.toUtf8(), QCryptographicHash::Md5).toHex())));
        }
        // The last case leaves the WIN1252 handle attached. It is detached while its connection
        // still lives, before the closing brace ends it.
        database.setHandle(nullptr);
    }
    check->exec(u"DROP TABLE qt_limite"_s);
    dropLatin();
}

// The columns of every type, read in blocks and value by value.
TEST_F(QueryTest, FetchesUseTheTypesOraclesDriverTakes)
{
    // Row 1 has a value in each column and row 2 is NULL except for the bigint. The smallest
    // 64-bit number cannot pass through a double unharmed in general, and its digits without the
    // sign exceed the largest positive value, so a careless parser fails on it.
    check->exec(u"INSERT INTO qt_tipos (id, texto, memo, valor, real8, grande, quando, dia, flag, "
                "dados) VALUES (1, 'a', 'b', 1.5, 0.25, -9223372036854775808, "
                "'2026-12-15 13:45:10', '2026-12-15', true, '\\x01'), (2, NULL, NULL, NULL, NULL, "
                "9000000000, NULL, NULL, NULL, NULL)"_s);
    for (const bool valueByValue : { false, true }) {
        SCOPED_TRACE(valueByValue ? "value by value" : "in blocks");
        TypeRecorder recorder;
        db::Query q(database);
        // The longer list adds memo, flag and dados, and reading in blocks is tested without them.
        q.setSql(valueByValue
                ? u"SELECT id, texto, memo, valor, real8, grande, quando, dia, flag, dados "
                  "FROM qt_tipos ORDER BY id"_s
                : u"SELECT id, texto, valor, real8, grande, quando, dia FROM qt_tipos ORDER BY id"_s);
        q.open();
        ASSERT_EQ(q.recordCount(), 2);
        EXPECT_EQ(q.fieldByName(u"grande"_s).dataType(), db::FieldType::LargeInt);
        EXPECT_EQ(q.fieldByName(u"grande"_s).value(),
            QVariant(qlonglong(std::numeric_limits<qint64>::min())));
        q.next();
        EXPECT_EQ(q.fieldByName(u"grande"_s).value(), QVariant(qlonglong(9'000'000'000LL)));
        std::set<short> cTypes;
        for (const auto &use : recorder.uses) {
            EXPECT_EQ(use.kind, db::OdbcTypeUse::Fetch);
            cTypes.insert(use.cType);
            // A fetch is judged by its C and SQL types alone; there is no parameter name to look
            // at.
            EXPECT_EQ(testdb::oracleRefusal({ use.kind, use.cType, use.sqlType, 1, {}, {} })
                          .toStdString(),
                "")
                << use.cType;
        }
        EXPECT_TRUE(cTypes.contains(SQL_C_CHAR)); // the bigint, as its digits
    }
}

// The rule the suite's every statement is held to refuses what Oracle's driver does not take.
TEST(OracleTypes, RefuseWhatOraclesDriverDoesNotTake)
{
    // These uses are made by hand and need no database. They test the rule itself, since a rule
    // that accepted everything would let the checks on real statements pass.
    struct Case {
        const char *label;
        db::OdbcTypeUse use;
        bool refused;
    };
    // For doubles the parameter's name decides: ID and sequencial_romaneio are refused, km is not.
    // When the type of Oracle's dialect is given, it counts and not the connection's own. The size
    // alone refuses nothing: 32,767 bytes pass without the flag, and 4,001 are refused with it.
    const Case cases[] = {
        { "a 64-bit integer bound",
            { db::OdbcTypeUse::Bind, SQL_C_SBIGINT, SQL_BIGINT, 1, u"n", {} }, true },
        { "an unsigned 64-bit integer fetched",
            { db::OdbcTypeUse::Fetch, SQL_C_UBIGINT, SQL_BIGINT, 1, {}, {} }, true },
        { "a GUID", { db::OdbcTypeUse::Bind, SQL_C_GUID, SQL_GUID, 1, u"n", {} }, true },
        { "a key as a double", { db::OdbcTypeUse::Bind, SQL_C_DOUBLE, SQL_DOUBLE, 1, u"ID", {} },
            true },
        { "a sequence number as a double",
            { db::OdbcTypeUse::Bind, SQL_C_DOUBLE, SQL_DOUBLE, 1, u"sequencial_romaneio", {} },
            true },
        { "a quantity as a double",
            { db::OdbcTypeUse::Bind, SQL_C_DOUBLE, SQL_DOUBLE, 1, u"km", {} }, false },
        { "a key as a 32-bit integer",
            { db::OdbcTypeUse::Bind, SQL_C_SLONG, SQL_INTEGER, 1, u"codigo_empresa", {} }, false },
        { "a wide key as digits", { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_NUMERIC, 1, u"id", {} },
            false },
        { "a double column fetched as a double",
            { db::OdbcTypeUse::Fetch, SQL_C_DOUBLE, SQL_DOUBLE, 1, {}, {} }, false },
        { "a text bound as national text (NVARCHAR2)",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WVARCHAR, 1, u"placa", {} }, true },
        { "a long text bound as national text (NCLOB)",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WLONGVARCHAR, 1, u"polyline", {} }, true },
        { "a fixed text bound as national text (NCHAR)",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WCHAR, 1, u"situacao", {} }, true },
        { "a text bound as VARCHAR2 from wide characters",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_VARCHAR, 1, u"placa", {} }, false },
        { "a long text bound as CLOB from wide characters",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_LONGVARCHAR, 1, u"polyline", {} }, false },
        { "national text on PostgreSQL that Oracle's dialect binds as VARCHAR2",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WVARCHAR, 1, u"placa", {}, 7, SQL_VARCHAR },
            false },
        { "a text that Oracle's dialect would bind as national text",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_VARCHAR, 1, u"placa", {}, 7, SQL_WVARCHAR },
            true },
        { "4,000 bytes of text bound as VARCHAR2",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WVARCHAR, 1, u"obs", {}, 4000, SQL_VARCHAR },
            false },
        { "a text past Oracle's limit in the database's character set",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WVARCHAR, 1, u"obs", {}, 4001, SQL_VARCHAR,
                true },
            true },
        { "32,767 bytes of text bound as VARCHAR2 in a PL/SQL block",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WVARCHAR, 1, u"obs", {}, 32767, SQL_VARCHAR },
            false },
        { "100,003 bytes of text bound as CLOB",
            { db::OdbcTypeUse::Bind, SQL_C_WCHAR, SQL_WLONGVARCHAR, 1, u"polyline", {}, 100003,
                SQL_LONGVARCHAR },
            false },
        { "a national text column fetched as wide characters",
            { db::OdbcTypeUse::Fetch, SQL_C_WCHAR, SQL_WVARCHAR, 1, {}, {} }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(!testdb::oracleRefusal(c.use).isEmpty(), c.refused);
    }
}

TEST_F(QueryTest, OwnMessagesArePortuguese)
{
    check->exec(u"INSERT INTO qt_tipos (id, texto) VALUES (1, 'abc')"_s);
    // The cases share these objects: one query open on a row with a text that is no number, one
    // open without rows, one whose parameter has no value, and a database that was never
    // connected.
    db::Query q(database);
    q.setSql(u"SELECT id, texto FROM qt_tipos WHERE id = :id"_s);
    q.param(u"id"_s).setInteger(1);
    q.open();
    db::Query empty(database);
    empty.setSql(u"SELECT id FROM qt_tipos WHERE id < 0"_s);
    empty.open();
    db::Query unset(database);
    unset.setSql(u"SELECT id FROM qt_tipos WHERE id = :sem_valor"_s);
    db::Database unconnected { u"SemConexao"_s };
    struct Case {
        const char *label;
        db::Error::Kind kind;
        std::function<void()> work;
    };
    // The cases run in this order on the same q, and most need it open on its row. The one that
    // closes it must therefore stay last.
    const Case cases[] = {
        { "a field the result lacks", db::Error::Field, [&] { q.fieldByName(u"nada"_s); } },
        { "a field position past the last", db::Error::Field, [&] { q.field(9); } },
        { "a parameter the text lacks", db::Error::Parameter, [&] { q.param(u"nada"_s); } },
        { "a parameter without a value", db::Error::Parameter, [&] { unset.open(); } },
        { "text read as an integer", db::Error::Conversion,
            [&] { q.fieldByName(u"texto"_s).asInteger(); } },
        { "text read as a number", db::Error::Conversion,
            [&] { q.fieldByName(u"texto"_s).asFloat(); } },
        { "text read as a date", db::Error::Conversion,
            [&] { q.fieldByName(u"texto"_s).asDateTime(); } },
        { "text read as true or false", db::Error::Conversion,
            [&] { q.fieldByName(u"texto"_s).asBoolean(); } },
        { "no current record", db::Error::State, [&] { empty.edit(); } },
        { "a locate with more keys than values", db::Error::Field,
            [&] { q.locate(u"id;texto"_s, QVariantList { 1 }); } },
        { "a statement that returns no rows, opened", db::Error::Statement,
            [&] {
                db::Query update(database);
                // The condition matches no row, so it makes no difference to the other cases
                // whether the update ran before the error.
                update.setSql(u"UPDATE qt_tipos SET texto = texto WHERE id < 0"_s);
                update.open();
            } },
        { "a commit without a transaction", db::Error::Transaction, [&] { database.commit(); } },
        { "a second transaction", db::Error::Transaction,
            [&] {
                // The error leaves this block while the unit is still open. The unit is destroyed
                // without a commit and ends its transaction, so the cases after it start outside
                // one.
                db::UnitOfWork t(database);
                database.startTransaction();
            } },
        { "a database of an unknown name", db::Error::State, [&] { db::Query(u"NaoExiste"_s); } },
        { "a dialect without a connection", db::Error::State, [&] { unconnected.dialect(); } },
        { "a closed query", db::Error::State,
            [&] {
                q.close();
                q.fieldByName(u"id"_s);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.work();
            // This records the failure and goes on, so one case that raises nothing does not hide
            // the results of those after it.
            ADD_FAILURE() << "no error";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_FALSE(testsupport::hasEnglish(e.message())) << e.what();
            // The first line alone is held to Portuguese; the lines after it are not looked at
            // here.
            const QString heading = e.technicalText().section(u'\n', 0, 0);
            EXPECT_FALSE(testsupport::hasEnglish(heading)) << heading.toStdString();
        }
    }
}

} // namespace

#include "db/Query.h"

#include "db/DataSet_p.h"
#include "db/NamedParams.h"
#include "db/Odbc_p.h"
#include "db/OracleText.h"
#include "text/CNumeric.h"
#include "text/Characters.h"
#include "text/Numbers.h"

#include <QDateTime>

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace db {
namespace {

// What one "?" points at while the statement runs.
struct BoundValue {
    SQLSMALLINT sqlType = 0;
    QString text;
    QByteArray bytes;
    double number = 0;
    SQLINTEGER integer = 0;
    SQL_TIMESTAMP_STRUCT timestamp {};
    SQL_DATE_STRUCT date {};
    SQLLEN indicator = 0;
};

SQL_TIMESTAMP_STRUCT toTimestamp(text::DayCount v)
{
    const QDateTime dt = text::toDateTime(v);
    SQL_TIMESTAMP_STRUCT ts {};
    ts.year = static_cast<SQLSMALLINT>(dt.date().year());
    ts.month = static_cast<SQLUSMALLINT>(dt.date().month());
    ts.day = static_cast<SQLUSMALLINT>(dt.date().day());
    ts.hour = static_cast<SQLUSMALLINT>(dt.time().hour());
    ts.minute = static_cast<SQLUSMALLINT>(dt.time().minute());
    ts.second = static_cast<SQLUSMALLINT>(dt.time().second());
    ts.fraction = static_cast<SQLUINTEGER>(dt.time().msec()) * 1'000'000u;
    return ts;
}

QString describe(const Param &p)
{
    if (p.isNull()) return QStringLiteral("NULL");
    switch (p.type()) {
    case ParamType::DateTime:
    case ParamType::Date:
        return text::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), p.value().toDouble());
    case ParamType::Blob:
        return QStringLiteral("<%1 bytes>").arg(p.value().toByteArray().size());
    case ParamType::Float:
        return text::floatToStr(p.value().toDouble());
    default:
        return p.value().toString();
    }
}

// A parameter whose name says it holds a secret; its value never goes into an error.
bool isSecretName(const QString &name)
{
    static const char *const words[]
        = { "senha", "password", "passwd", "pwd", "token", "secret", "segredo" };
    for (const char *w : words) {
        if (name.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    }
    return false;
}

FieldType fieldTypeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
        return FieldType::Integer;
    case SQL_BIGINT:
        return FieldType::LargeInt;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldType::Float;
    case SQL_BIT:
        return FieldType::Boolean;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_TIME:
        return FieldType::DateTime;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return FieldType::Memo;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

// A date, time or timestamp as the driver gave it: packed, for the dataset to make its QDateTime
// when the cell is first read (DataSet_p.h), or the QDateTime now where the parts do not pack or
// the row has no pending bit for the column. addCell marks a packed one.
QVariant dateCell(const detail::DateTimeParts &parts, size_t column)
{
    if (column < detail::kPendingColumns)
        if (const auto v = detail::packed(parts)) return QVariant(*v);
    return detail::dateTimeOf(parts);
}

QVariant dateValue(const SQL_DATE_STRUCT &d, size_t column)
{
    return dateCell({ d.year, d.month, d.day, 0, 0, 0, 0 }, column);
}

QVariant timeValue(const SQL_TIME_STRUCT &t, size_t column) // on day 0
{
    return dateCell({ 1899, 12, 30, t.hour, t.minute, t.second, 0 }, column);
}

QVariant timestampValue(const SQL_TIMESTAMP_STRUCT &ts, size_t column)
{
    return dateCell({ ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                        static_cast<int>(ts.fraction / 1'000'000u) },
        column);
}

// A BIGINT column is read as its digits: Oracle's driver takes no 64-bit C type.
constexpr SQLLEN kLargeIntWidth = 24; // "-9223372036854775808" and the end mark

QVariant largeIntOf(const char *digits, SQLLEN length)
{
    qlonglong v = 0;
    const char *end = digits + std::max<SQLLEN>(0, std::min(length, kLargeIntWidth - 1));
    const auto [at, ec] = std::from_chars(digits, end, v);
    if (ec != std::errc() || at != end)
        throw Error(Error::Conversion,
            QStringLiteral("\"%1\" não é um valor inteiro válido.")
                .arg(QString::fromLatin1(digits, end - digits)));
    return v;
}

// A text as the driver gave it, left in the dataset's texts for its QString to be made when the
// cell is first read (a walk that never reads the column does not pay it), or the QString now
// where the row has no pending bit for the column or the text starts with what fromWide takes
// for a byte-order mark.
QVariant textCell(std::vector<char16_t> &texts, const SQLWCHAR *s, qsizetype length, size_t column)
{
    if (column < detail::kPendingColumns && length > 0 && s[0] != 0xFEFF && s[0] != 0xFFFE)
        if (const auto ref = detail::textRef(texts.size(), static_cast<size_t>(length))) {
            texts.insert(texts.end(), s, s + length);
            return QVariant(*ref);
        }
    return odbc::fromWide(s, length);
}

// A cell just added to the rows: a date left packed or a text left in the texts is marked
// pending in the row's bits.
void markPending(const QVariant &cell, quint64 &pending, size_t column, FieldType type)
{
    if ((type == FieldType::Date || type == FieldType::DateTime || type == FieldType::String
            || type == FieldType::Memo)
        && cell.typeId() == QMetaType::ULongLong)
        pending |= quint64(1) << column;
}

// Asks the kernel for transparent huge pages under the part of a dataset's array that has room
// for 2 MB pages (madvise, a hint it may decline), once the array has grown to hold them: a
// result is written once into fresh memory, a page fault every 4 KB of it otherwise. 100,000
// rows hold about 18 MB of cells and texts; on a virtual machine under load each small page's
// fault cost tens of microseconds, and the faults were most of the query object's time over
// the driver's own fetch (2.2 times it under psqlODBC's block reads, which give no count of
// rows to reserve for: 8,000 faults a read more than the driver's, now about 500).
template<typename T> void offerHugePages(const std::vector<T> &array)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(array.data());
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (start + array.capacity() * sizeof(T)) & ~(kHugePage - 1);
    if (start != 0 && to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

// Makes room in a row array for `needed` elements, at least doubling it: the new array is
// offered huge pages before anything is written into it, then the elements are moved there.
template<typename T> void growOnHugePages(std::vector<T> &array, size_t needed)
{
    if (needed <= array.capacity()) return;
    std::vector<T> bigger;
    bigger.reserve(std::max(array.capacity() * 2, needed));
    offerHugePages(bigger);
    bigger.insert(
        bigger.end(), std::make_move_iterator(array.begin()), std::make_move_iterator(array.end()));
    array.swap(bigger);
}

class Reader {
public:
    Reader(SQLHSTMT stmt, const Query &query)
        : m_stmt(stmt)
        , m_query(query)
    {
    }

    QVariant read(SQLUSMALLINT column, FieldType type, SQLSMALLINT sqlType)
    {
        m_sqlType = sqlType;
        switch (type) {
        case FieldType::Integer: {
            SQLINTEGER v = 0;
            return fixed(column, SQL_C_SLONG, &v, sizeof v) ? QVariant(static_cast<int>(v))
                                                            : db::null();
        }
        case FieldType::LargeInt: {
            char digits[kLargeIntWidth] = {};
            SQLLEN indicator = 0;
            check(get(column, SQL_C_CHAR, digits, sizeof digits, &indicator));
            return indicator == SQL_NULL_DATA ? db::null() : largeIntOf(digits, indicator);
        }
        case FieldType::Float: {
            double v = 0;
            return fixed(column, SQL_C_DOUBLE, &v, sizeof v) ? QVariant(v) : db::null();
        }
        case FieldType::Boolean: {
            unsigned char v = 0;
            return fixed(column, SQL_C_BIT, &v, sizeof v) ? QVariant(v != 0) : db::null();
        }
        case FieldType::Date: {
            SQL_DATE_STRUCT d {};
            return fixed(column, SQL_C_TYPE_DATE, &d, sizeof d) ? dateValue(d, column - 1u)
                                                                : db::null();
        }
        case FieldType::DateTime: {
            if (sqlType == SQL_TYPE_TIME) {
                SQL_TIME_STRUCT t {};
                return fixed(column, SQL_C_TYPE_TIME, &t, sizeof t) ? timeValue(t, column - 1u)
                                                                    : db::null();
            }
            SQL_TIMESTAMP_STRUCT ts {};
            return fixed(column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts)
                ? timestampValue(ts, column - 1u)
                : db::null();
        }
        case FieldType::Blob:
            return bytes(column);
        default:
            return textOf(column);
        }
    }

private:
    SQLRETURN get(
        SQLUSMALLINT column, SQLSMALLINT cType, void *target, SQLLEN size, SQLLEN *indicator)
    {
        odbc::reportType(OdbcTypeUse::Fetch, cType, m_sqlType, column, {}, m_query.sql());
        return SQLGetData(m_stmt, column, cType, target, size, indicator);
    }

    bool fixed(SQLUSMALLINT column, SQLSMALLINT cType, void *target, SQLLEN size)
    {
        SQLLEN indicator = 0;
        check(get(column, cType, target, size, &indicator));
        return indicator != SQL_NULL_DATA;
    }

    QVariant textOf(SQLUSMALLINT column)
    {
        return pieces<QString>(column, SQL_C_WCHAR, sizeof(SQLWCHAR),
            [](QString &out, const char *data, SQLLEN bytes) {
                out += odbc::fromWide(reinterpret_cast<const SQLWCHAR *>(data),
                    bytes / static_cast<SQLLEN>(sizeof(SQLWCHAR)));
            });
    }

    QVariant bytes(SQLUSMALLINT column)
    {
        return pieces<QByteArray>(column, SQL_C_BINARY, 0,
            [](QByteArray &out, const char *data, SQLLEN bytes) { out.append(data, bytes); });
    }

    // Reads a long value piece by piece: a piece that fills the buffer (less the terminator the
    // driver adds to text) is reported as truncated, and the next call returns what follows.
    template<typename Out, typename Append>
    QVariant pieces(SQLUSMALLINT column, SQLSMALLINT cType, SQLLEN terminator, Append append)
    {
        alignas(SQLWCHAR) char buffer[8192];
        const SQLLEN capacity = static_cast<SQLLEN>(sizeof buffer) - terminator;
        Out out;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = get(column, cType, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            check(rc);
            if (indicator == SQL_NULL_DATA) return db::null();
            const bool more = rc == SQL_SUCCESS_WITH_INFO
                && (indicator == SQL_NO_TOTAL || indicator > capacity);
            append(out, buffer, more ? capacity : indicator);
            if (!more) break;
        }
        return out;
    }

    void check(SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc))
            odbc::raise(Error::Statement, SQL_HANDLE_STMT, m_stmt,
                QStringLiteral("Não foi possível ler uma coluna do resultado da consulta."),
                m_query.diagnostics());
    }

    SQLHSTMT m_stmt;
    const Query &m_query;
    SQLSMALLINT m_sqlType = 0; // of the column being read, for the type report
};

// Rows fetched a block at a time into arrays bound per column (row-set binding): one driver call
// per block instead of one per value. Used when no column holds bytes, the driver takes the
// array size, and it can read one value of a row of the block again (SQL_GD_BLOCK), which a
// text longer than its bound width needs: a text of a declared length is bound at that length,
// and on PostgreSQL a long text or one of no known length (its text type, an expression) at
// kBoundTextLength, the few longer values read again whole. Oracle's long texts (CLOB, LONG) are
// read value by value, as its driver documents for them.
class BlockReader {
public:
    static constexpr SQLULEN kMaxRows = 512;
    static constexpr qsizetype kMaxBytes = 1 << 20;
    static constexpr SQLULEN kMaxTextLength = 4000;
    static constexpr SQLULEN kBoundTextLength = 255;

    BlockReader(SQLHDBC dbc, SQLHSTMT stmt, const QList<FieldDef> &defs,
        const std::vector<SQLSMALLINT> &sqlTypes, const std::vector<SQLULEN> &sizes,
        const Query &query, bool bindLongTexts)
        : m_dbc(dbc)
        , m_stmt(stmt)
        , m_defs(defs)
        , m_sqlTypes(sqlTypes)
        , m_sizes(sizes)
        , m_query(query)
        , m_bindLongTexts(bindLongTexts)
    {
    }
    // A statement that is kept prepared must not point at this reader's buffers afterwards.
    ~BlockReader()
    {
        if (!m_bound) return;
        SQLFreeStmt(m_stmt, SQL_UNBIND);
        setAttr(SQL_ATTR_ROW_ARRAY_SIZE, 1);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    // False when the columns or the driver do not allow it; then nothing was fetched.
    bool run(DataSet::Rows &rows)
    {
        if (!plan()) return false;
        SQLULEN fetched = 0;
        std::vector<SQLUSMALLINT> status(m_rows);
        if (!setAttr(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN)
            || !setAttr(SQL_ATTR_ROW_ARRAY_SIZE, m_rows))
            return false;
        SQLULEN granted = 0;
        if (!SQL_SUCCEEDED(SQLGetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr))
            || granted != m_rows) {
            setAttr(SQL_ATTR_ROW_ARRAY_SIZE, 1);
            return false;
        }
        m_bound = true;
        check(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
        check(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Column &col = m_columns[c];
            odbc::reportType(OdbcTypeUse::Fetch, col.cType, m_sqlTypes[c], static_cast<int>(c + 1),
                {}, m_query.sql());
            check(SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(c + 1), col.cType, col.data.data(),
                col.width, col.indicators.data()));
        }
        bool firstBlock = true;
        for (;;) {
            fetched = 0;
            const SQLRETURN f = SQLFetch(m_stmt);
            if (f == SQL_NO_DATA) break;
            check(f);
            // Room for the block's rows, on huge pages past 2 MB (texts no longer than their
            // bound width: a longer one is read again into a text of its own).
            growOnHugePages(rows.cells, rows.cells.size() + fetched * m_columns.size());
            growOnHugePages(rows.pending, rows.pending.size() + fetched);
            growOnHugePages(rows.texts, rows.texts.size() + fetched * m_textRoom);
            for (SQLULEN r = 0; r < fetched; ++r) {
                if (status[r] == SQL_ROW_NOROW) continue;
                if (status[r] == SQL_ROW_ERROR)
                    odbc::raise(Error::Statement, SQL_HANDLE_STMT, m_stmt,
                        QStringLiteral("Não foi possível ler o resultado da consulta."),
                        m_query.diagnostics());
                quint64 pending = 0;
                for (size_t c = 0; c < m_columns.size(); ++c) {
                    rows.cells.push_back(value(c, r, rows.texts));
                    markPending(rows.cells.back(), pending, c, m_columns[c].type);
                }
                rows.pending.push_back(pending);
            }
            if (std::exchange(firstBlock, false)) reserveTexts(rows);
            if (m_query.readProgress()) m_query.readProgress()(qint64(rows.pending.size()));
        }
        return true;
    }

private:
    // The texts of the rows to come, guessed from the first block's and the rows the cells have
    // room for (the count the driver gave): their array is then filled without being copied as
    // it grows.
    void reserveTexts(DataSet::Rows &rows) const
    {
        const size_t read = rows.pending.size();
        const size_t expected = rows.cells.capacity() / std::max<size_t>(m_columns.size(), 1);
        if (read == 0 || rows.texts.empty() || expected <= read) return;
        const size_t perRow = rows.texts.size() / read + 1;
        growOnHugePages(rows.texts, perRow * expected + perRow * expected / 8);
    }

    struct Column {
        SQLSMALLINT cType = 0;
        SQLLEN width = 0; // bytes of one row's value
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
        FieldType type = FieldType::String;
    };

    bool plan()
    {
        bool hasText = false;
        qsizetype rowBytes = 0;
        for (qsizetype c = 0; c < m_defs.size(); ++c) {
            Column col;
            switch (m_defs[c].type) {
            case FieldType::Integer:
                col = { SQL_C_SLONG, sizeof(SQLINTEGER), {}, {} };
                break;
            case FieldType::LargeInt:
                col = { SQL_C_CHAR, kLargeIntWidth, {}, {} };
                break;
            case FieldType::Float:
                col = { SQL_C_DOUBLE, sizeof(double), {}, {} };
                break;
            case FieldType::Boolean:
                col = { SQL_C_BIT, sizeof(unsigned char), {}, {} };
                break;
            case FieldType::Date:
                col = { SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT), {}, {} };
                break;
            case FieldType::DateTime:
                col = m_sqlTypes[static_cast<size_t>(c)] == SQL_TYPE_TIME
                    ? Column { SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT), {}, {} }
                    : Column { SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), {}, {} };
                break;
            case FieldType::String:
            case FieldType::Memo: {
                SQLULEN length = m_sizes[static_cast<size_t>(c)];
                if (m_defs[c].type == FieldType::Memo || length == 0 || length > kMaxTextLength) {
                    if (!m_bindLongTexts) return false;
                    length = kBoundTextLength;
                }
                // Room for a character outside the basic plane in every place, and the end mark.
                col = { SQL_C_WCHAR, static_cast<SQLLEN>((2 * length + 1) * sizeof(SQLWCHAR)), {},
                    {} };
                hasText = true;
                m_textRoom += 2 * length;
                break;
            }
            default: // bytes are read piece by piece
                return false;
            }
            col.type = m_defs[c].type;
            rowBytes += col.width + static_cast<qsizetype>(sizeof(SQLLEN));
            m_columns.push_back(std::move(col));
        }
        if (hasText) {
            SQLUINTEGER extensions = 0;
            if (!SQL_SUCCEEDED(SQLGetInfo(
                    m_dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))
                || !(extensions & SQL_GD_BLOCK))
                return false;
        }
        m_rows = std::clamp<SQLULEN>(
            static_cast<SQLULEN>(kMaxBytes / std::max<qsizetype>(rowBytes, 1)), 1, kMaxRows);
        for (Column &col : m_columns) {
            col.data.assign(static_cast<size_t>(col.width) * m_rows, 0);
            col.indicators.assign(m_rows, 0);
        }
        return true;
    }

    QVariant value(size_t c, SQLULEN r, std::vector<char16_t> &texts)
    {
        const Column &col = m_columns[c];
        const SQLLEN indicator = col.indicators[r];
        if (indicator == SQL_NULL_DATA) return db::null();
        const char *at = col.data.data() + static_cast<qsizetype>(r) * col.width;
        switch (col.cType) {
        case SQL_C_SLONG:
            return static_cast<int>(*reinterpret_cast<const SQLINTEGER *>(at));
        case SQL_C_CHAR:
            return largeIntOf(at, indicator);
        case SQL_C_DOUBLE:
            return *reinterpret_cast<const double *>(at);
        case SQL_C_BIT:
            return *reinterpret_cast<const unsigned char *>(at) != 0;
        case SQL_C_TYPE_DATE:
            return dateValue(*reinterpret_cast<const SQL_DATE_STRUCT *>(at), c);
        case SQL_C_TYPE_TIME:
            return timeValue(*reinterpret_cast<const SQL_TIME_STRUCT *>(at), c);
        case SQL_C_TYPE_TIMESTAMP:
            return timestampValue(*reinterpret_cast<const SQL_TIMESTAMP_STRUCT *>(at), c);
        default: {
            const SQLLEN room = col.width - static_cast<SQLLEN>(sizeof(SQLWCHAR));
            if (indicator == SQL_NO_TOTAL || indicator > room) return reread(c, r);
            return textCell(texts, reinterpret_cast<const SQLWCHAR *>(at),
                indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR)), c);
        }
        }
    }

    // A text longer than its column's bound width: the whole value, read again from its row.
    QVariant reread(size_t c, SQLULEN r)
    {
        check(
            SQLSetPos(m_stmt, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE));
        Reader reader(m_stmt, m_query);
        return reader.read(static_cast<SQLUSMALLINT>(c + 1), FieldType::String, m_sqlTypes[c]);
    }

    bool setAttr(SQLINTEGER attribute, SQLULEN value)
    {
        return SQL_SUCCEEDED(
            SQLSetStmtAttr(m_stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0));
    }

    void check(SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc))
            odbc::raise(Error::Statement, SQL_HANDLE_STMT, m_stmt,
                QStringLiteral("Não foi possível ler o resultado da consulta."),
                m_query.diagnostics());
    }

    SQLHDBC m_dbc;
    SQLHSTMT m_stmt;
    const QList<FieldDef> &m_defs;
    const std::vector<SQLSMALLINT> &m_sqlTypes;
    const std::vector<SQLULEN> &m_sizes;
    const Query &m_query;
    bool m_bindLongTexts;
    std::vector<Column> m_columns;
    SQLULEN m_rows = 1;
    size_t m_textRoom = 0; // the most characters a row's bound texts hold
    bool m_bound = false;
};

} // namespace

// How one value is handed to the driver.
struct Binding {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    SQLPOINTER data = nullptr;
    SQLLEN length = 0; // bytes of a text or bytes value; 0 for a fixed-size one
};

namespace odbc {

// VK_ODBC_TEXT=utf8: texts go as their UTF-8 bytes (SQL_C_CHAR), in the same SQL types, for a
// driver that does not carry wide characters into the database's character set with a character
// SQL type (docs/oracle.md, "Text binds"); the client's character set must then be UTF-8
// (NLS_LANG=....AL32UTF8). "UTF-8" is the same value, in any case; unset or empty, the texts go
// as wide characters. Anything else is refused, not taken for the default.
bool textsAsUtf8()
{
    static const QString setting = qEnvironmentVariable("VK_ODBC_TEXT").trimmed();
    const bool utf8 = setting.compare(u"utf8", Qt::CaseInsensitive) == 0
        || setting.compare(u"utf-8", Qt::CaseInsensitive) == 0;
    if (!utf8 && !setting.isEmpty())
        throw Error(Error::State,
            QStringLiteral("A variável de ambiente VK_ODBC_TEXT vale \"%1\", que a biblioteca não "
                           "conhece. Use VK_ODBC_TEXT=utf8 (ou UTF-8) para passar os textos ao "
                           "driver ODBC como bytes UTF-8, ou deixe a variável vazia (ou sem "
                           "definir) para passá-los como caracteres largos (UTF-16).")
                .arg(setting));
    return utf8;
}

} // namespace odbc

namespace {

// Puts the parameter's value into `b`, where the driver will read it, in the C and SQL types
// Oracle's driver takes. A text is sized, and held to the dialect's limit, in the bytes of the
// database's character set; a PL/SQL block's binds have a limit of their own.
Binding bindingOf(
    const Param &p, BoundValue &b, const Dialect &dialect, const CharacterSet &set, bool plsqlBlock)
{
    Binding bind;
    switch (p.type()) {
    case ParamType::Integer: {
        // Oracle's driver takes no 64-bit C type: a value past 32 bits goes as its digits.
        const qint64 v = p.value().toLongLong();
        if (v >= std::numeric_limits<SQLINTEGER>::min()
            && v <= std::numeric_limits<SQLINTEGER>::max()) {
            b.integer = static_cast<SQLINTEGER>(v);
            bind = { SQL_C_SLONG, SQL_INTEGER, 10, 0, &b.integer, 0 };
        } else {
            b.text = QString::number(v);
            bind = { SQL_C_WCHAR, dialect.wideIntegerSqlType(), 19, 0, odbc::wide(b.text),
                b.text.size() * static_cast<SQLLEN>(sizeof(SQLWCHAR)) };
        }
        break;
    }
    case ParamType::Float:
        b.number = p.value().toDouble();
        bind = { SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.number, 0 };
        break;
    case ParamType::DateTime:
        b.timestamp = toTimestamp(p.value().toDouble());
        bind = { SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &b.timestamp, 0 };
        break;
    case ParamType::Date: {
        const QDate d = text::toDate(p.value().toDouble());
        b.date = { static_cast<SQLSMALLINT>(d.year()), static_cast<SQLUSMALLINT>(d.month()),
            static_cast<SQLUSMALLINT>(d.day()) };
        bind = { SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &b.date, 0 };
        break;
    }
    case ParamType::Blob:
        b.bytes = p.value().toByteArray();
        // Read only: data() would copy bytes that are shared with the parameter.
        bind = { SQL_C_BINARY, dialect.blobSqlType(),
            static_cast<SQLULEN>(std::max<qsizetype>(b.bytes.size(), 1)), 0,
            const_cast<char *>(b.bytes.constData()), b.bytes.size() };
        break;
    case ParamType::Clob:
    case ParamType::String:
    case ParamType::Unknown:
        b.text = p.value().toString();
        // Sized in the bytes the text takes in the database's character set: a size in
        // characters would understate an accented text to a column counted in bytes, and one in
        // UTF-8 would overstate it to a single-byte database.
        bind = { SQL_C_WCHAR, dialect.textSqlType(p.type() == ParamType::Clob),
            static_cast<SQLULEN>(std::max<qsizetype>(set.bytes(b.text), 1)), 0, odbc::wide(b.text),
            b.text.size() * static_cast<SQLLEN>(sizeof(SQLWCHAR)) };
        if (odbc::textsAsUtf8()) {
            b.bytes = b.text.toUtf8();
            bind.cType = SQL_C_CHAR;
            bind.data = const_cast<char *>(b.bytes.constData());
            bind.length = b.bytes.size();
        }
        if (p.type() != ParamType::Clob)
            dialect.checkTextBind(p.name(), static_cast<qsizetype>(bind.columnSize), plsqlBlock);
        break;
    }
    return bind;
}

// The kind of value behind each marker, for the suite's record of the statements' Oracle texts:
// an empty text apart ("empty text"), which Oracle takes for NULL.
oracletext::BindKinds boundKinds(const std::vector<qsizetype> &markers,
    const std::vector<Param> &params, const std::vector<BoundValue> &values)
{
    oracletext::BindKinds kinds;
    for (size_t i = 0; i < markers.size(); ++i) {
        QString kind = oracletext::kindOf(values[i].sqlType);
        if (kind == u"text" && values[i].indicator == 0) kind = QStringLiteral("empty text");
        kinds.append({ params[static_cast<size_t>(markers[i])].name(), kind });
    }
    return kinds;
}

// The columns of a result, as the driver describes them.
struct Columns {
    QList<FieldDef> defs;
    std::vector<SQLSMALLINT> sqlTypes;
    std::vector<SQLULEN> sizes;
};

Columns describeColumns(SQLHSTMT stmt, SQLSMALLINT count, const Query &query)
{
    Columns out;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, c, name, static_cast<SQLSMALLINT>(std::size(name)),
                &nameLength, &sqlType, &size, &scale, &nullable)))
            odbc::raise(Error::Statement, SQL_HANDLE_STMT, stmt,
                QStringLiteral("Não foi possível ler as colunas do resultado da consulta."),
                query.diagnostics());
        FieldDef def;
        def.name = odbc::fromWide(name, nameLength);
        def.type = fieldTypeOf(sqlType);
        def.size = def.type == FieldType::String && size < 1'000'000 ? static_cast<int>(size) : 0;
        out.defs << def;
        out.sqlTypes.push_back(sqlType);
        out.sizes.push_back(size);
    }
    return out;
}

// Rows fetched one at a time, each value read by itself: for bytes, and drivers that take no
// blocks.
void readValueByValue(
    SQLHSTMT stmt, const Columns &columns, DataSet::Rows &rows, const Query &query)
{
    Reader reader(stmt, query);
    const auto count = static_cast<SQLUSMALLINT>(columns.defs.size());
    for (;;) {
        const SQLRETURN f = SQLFetch(stmt);
        if (f == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(f))
            odbc::raise(Error::Statement, SQL_HANDLE_STMT, stmt,
                QStringLiteral("Não foi possível ler o resultado da consulta."),
                query.diagnostics());
        quint64 pending = 0;
        for (SQLUSMALLINT c = 0; c < count; ++c) {
            rows.cells.push_back(reader.read(c + 1, columns.defs[c].type, columns.sqlTypes[c]));
            markPending(rows.cells.back(), pending, c, columns.defs[c].type);
        }
        rows.pending.push_back(pending);
        if (query.readProgress() && rows.pending.size() % BlockReader::kMaxRows == 0)
            query.readProgress()(qint64(rows.pending.size()));
    }
}

} // namespace

// An ODBC statement handle with the values its markers point at while it runs. A prepared one
// also keeps the SQL type of each marker it was prepared with.
struct Query::Statement {
    explicit Statement(SQLHDBC connection)
        : dbc(connection)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle)))
            odbc::raise(Error::Statement, SQL_HANDLE_DBC, dbc,
                QStringLiteral("Não foi possível preparar o comando no banco de dados."));
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    SQLHDBC dbc;
    SQLHSTMT handle = nullptr;
    bool prepared = false;
    std::vector<BoundValue> values;
    std::vector<SQLSMALLINT> types; // of each marker, as prepared
};

void Param::setDate(text::DayCount v)
{
    set(ParamType::Date, text::dateOf(v));
}

void Param::setKey(double v)
{
    if (v == std::trunc(v) && std::abs(v) < 1e18)
        setInteger(static_cast<qint64>(v));
    else
        setFloat(v);
}

void Param::setDateTime(text::DayCount v)
{
    set(ParamType::DateTime, v);
}

void Param::setValue(const QVariant &v)
{
    if (db::isNull(v) || !v.isValid()) {
        setNull(m_type == ParamType::Unknown ? ParamType::String : m_type);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Bool:
        setInteger(v.toLongLong());
        break;
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        setFloat(v.toDouble());
        break;
    case QMetaType::QDateTime:
        setDateTime(text::fromDateTime(v.toDateTime()));
        break;
    case QMetaType::QDate:
        setDate(text::fromDate(v.toDate()));
        break;
    case QMetaType::QByteArray:
        setBlob(v.toByteArray());
        break;
    default:
        setString(v.toString());
        break;
    }
}

Query::Query(Database &database, QObject *parent)
    : DataSet(parent)
    , m_database(&database)
{
    database.registerDataSet(this);
}

Query::Query(const QString &databaseName, QObject *parent)
    : DataSet(parent)
{
    Database *d = Database::find(databaseName);
    if (!d)
        throw Error(Error::State,
            QStringLiteral("Não há banco de dados com o nome \"%1\" na biblioteca.")
                .arg(databaseName));
    m_database = d;
    d->registerDataSet(this);
}

Query::Query(LateBound, const QString &databaseName, QObject *parent)
    : DataSet(parent)
    , m_databaseName(databaseName)
{
}

Query::~Query()
{
    m_statement.reset();
    if (m_database) m_database->unregisterDataSet(this);
}

void Query::unprepare()
{
    m_keepPrepared = false;
    dropStatement();
}

void Query::dropStatement()
{
    m_statement.reset();
}

Database &Query::database() const
{
    if (!m_database && !m_databaseName.isEmpty()) {
        Database *d = Database::find(m_databaseName);
        if (!d)
            throw Error(Error::State,
                QStringLiteral("Não há banco de dados com o nome \"%1\" na biblioteca.")
                    .arg(m_databaseName));
        m_database = d;
        d->registerDataSet(const_cast<Query *>(this));
    }
    if (!m_database)
        throw Error(
            Error::State, QStringLiteral("O banco de dados desta consulta não existe mais."));
    return *m_database;
}

void Query::setSql(const QString &sql, SourceLocation from)
{
    close();
    m_from = from;
    if (sql == m_sql) return; // a prepared statement of this text stays usable
    m_sql = sql;
    reparse();
}

void Query::addSql(const QString &line, SourceLocation from)
{
    setSql(m_sql + line + u'\n', from);
}

void Query::reparse()
{
    ParsedSql parsed = parseNamedParams(m_sql);
    std::vector<Param> params;
    QHash<QString, qsizetype> index, spelled;
    params.reserve(static_cast<size_t>(parsed.names.size()));
    for (const QString &name : std::as_const(parsed.names)) {
        const auto old = m_index.constFind(name.toCaseFolded());
        spelled.insert(name, static_cast<qsizetype>(params.size()));
        index.insert(name.toCaseFolded(), static_cast<qsizetype>(params.size()));
        params.push_back(
            old != m_index.constEnd() ? m_params[static_cast<size_t>(*old)] : Param(name));
    }
    m_params = std::move(params);
    m_index = std::move(index);
    m_spelled = std::move(spelled);
    m_odbcSql = std::move(parsed.odbcSql);
    m_plsqlBlock = Dialect::isPlsqlBlock(m_sql);
    m_markers.clear();
    m_markers.reserve(static_cast<size_t>(parsed.markerNames.size()));
    for (const QString &name : std::as_const(parsed.markerNames))
        m_markers.push_back(m_index.value(name.toCaseFolded()));
    dropStatement();
}

Param &Query::param(const QString &name)
{
    // Spelled as in the text, the usual case, a name needs no folding.
    if (const auto exact = m_spelled.constFind(name); exact != m_spelled.constEnd())
        return m_params[static_cast<size_t>(*exact)];
    const auto at = m_index.constFind(name.toCaseFolded());
    if (at != m_index.constEnd()) return m_params[static_cast<size_t>(*at)];
    throw Error(
        Error::Parameter, QStringLiteral("O comando não tem o parâmetro \"%1\".").arg(name));
}

Diagnostics Query::diagnostics() const
{
    Diagnostics d;
    if (m_sensitive) return d;
    d.sql = m_sql;
    for (const auto &p : m_params) {
        const QString value = !p.isBound() ? QStringLiteral("<unset>")
            : isSecretName(p.name())       ? QStringLiteral("***")
                                           : describe(p);
        d.boundValues << p.name() + u'=' + value;
    }
    return d;
}

void Query::close()
{
    DataSet::close();
}

void Query::open()
{
    run(true);
}

void Query::execSql()
{
    run(false);
}

void Query::run(bool wantRows)
{
    // psqlODBC turns numbers into text and back through localeconv, snprintf and strtod: its
    // texts of numeric columns would carry the desktop's decimal comma.
    const text::CNumericScope cNumbers;
    Database &db = database();
    DataSet::close();
    requireValues();
    std::unique_ptr<Statement> once; // the statement of this run only, when not kept prepared
    Statement &st = statementOn(db.ensureConnected(), once);
    // A statement kept prepared gives back its cursor on every way out.
    struct CloseCursor {
        SQLHSTMT stmt;
        bool kept;
        ~CloseCursor()
        {
            if (kept) SQLFreeStmt(stmt, SQL_CLOSE);
        }
    } closeCursor { st.handle, m_keepPrepared };
    bindValues(st, db.dialect(), db.characterSet());
    if (oracletext::recording()) // the suite's Oracle checks only
        oracletext::ranStatement(
            db.dialect(), m_sql, boundKinds(m_markers, m_params, st.values), m_from);
    const SQLRETURN rc = execute(st);
    const SQLLEN counted = countRows(st, rc);
    if (!wantRows) return;
    const SQLSMALLINT columns = rc == SQL_NO_DATA ? 0 : columnCount(st);
    if (columns <= 0)
        throw Error(Error::Statement,
            QStringLiteral("O comando não devolveu registros: não é uma consulta."), diagnostics());
    fetchRows(st, columns, counted);
}

void Query::requireValues() const
{
    for (const auto &p : m_params) {
        if (!p.isBound())
            throw Error(Error::Parameter,
                QStringLiteral("Falta o valor do parâmetro \"%1\" do comando.").arg(p.name()),
                diagnostics());
    }
}

Query::Statement &Query::statementOn(SQLHDBC dbc, std::unique_ptr<Statement> &once)
{
    if (m_statement && m_statement->dbc != dbc) dropStatement();
    if (!m_keepPrepared) {
        once = std::make_unique<Statement>(dbc);
        return *once;
    }
    if (!m_statement) m_statement = std::make_unique<Statement>(dbc);
    return *m_statement;
}

// The details go into an error only: built for thousands of values, they would cost more than
// the run.
void Query::check(const Statement &st, SQLRETURN rc, const QString &fallback) const
{
    if (!SQL_SUCCEEDED(rc))
        odbc::raise(Error::Statement, SQL_HANDLE_STMT, st.handle, fallback, diagnostics());
}

void Query::bindValues(Statement &st, const Dialect &dialect, const CharacterSet &set)
{
    std::vector<BoundValue> &values = st.values;
    values.resize(m_markers.size());
    // The Oracle text of a PostgreSQL statement may be a block where this one is not (a
    // dialect's choice, Dialect::choose): the suite's check holds its binds to the block's limit.
    const bool oracleBlock = odbc::typeSink() && dialect.kind() != Dialect::Kind::Oracle
        ? Dialect::isPlsqlBlock(oracletext::render(m_sql))
        : m_plsqlBlock;
    for (size_t i = 0; i < m_markers.size(); ++i) {
        const Param &p = m_params[static_cast<size_t>(m_markers[i])];
        BoundValue &b = values[i];
        const Binding bind = bindingOf(p, b, dialect, set, m_plsqlBlock);
        b.indicator = p.isNull() ? SQL_NULL_DATA : bind.length;
        b.sqlType = bind.sqlType;
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        if (odbc::typeSink()) {
            // The suite's check is of the bind Oracle's driver would be handed.
            BoundValue scratch;
            SQLSMALLINT oracle = bind.sqlType;
            bool refused = false;
            if (dialect.kind() != Dialect::Kind::Oracle) {
                // A text Oracle would refuse as too long, in this database's character set, is
                // reported as the plain text it was bound as, refused (testdb::oracleRefusal).
                try {
                    oracle = bindingOf(p, scratch, Dialect::oracle(), set, oracleBlock).sqlType;
                } catch (const Error &) {
                    oracle = Dialect::oracle().textSqlType(false);
                    refused = true;
                }
            }
            odbc::reportType(OdbcTypeUse::Bind, bind.cType, bind.sqlType, number, p.name(), m_sql,
                bind.columnSize, oracle, refused);
        }
        const SQLRETURN rc = SQLBindParameter(st.handle, number, SQL_PARAM_INPUT, bind.cType,
            bind.sqlType, bind.columnSize, bind.digits, bind.data, bind.length, &b.indicator);
        // The message is made only for a failure: a batch binds thousands of values.
        if (!SQL_SUCCEEDED(rc))
            check(st, rc,
                QStringLiteral(
                    "Não foi possível passar ao banco de dados o valor do parâmetro \"%1\".")
                    .arg(p.name()));
    }
}

SQLRETURN Query::execute(Statement &st)
{
    if (!m_keepPrepared) {
        const SQLRETURN rc = SQLExecDirectW(st.handle, odbc::wide(m_odbcSql), SQL_NTS);
        if (rc != SQL_NO_DATA) check(st, rc, QStringLiteral("O comando no banco de dados falhou."));
        return rc;
    }
    // The server was told the markers' types when the text was prepared: a value of another
    // type (a key past 32 bits, a number where a text was) needs the text prepared again.
    const bool sameTypes = std::equal(st.values.begin(), st.values.end(), st.types.begin(),
        st.types.end(), [](const BoundValue &b, SQLSMALLINT t) { return b.sqlType == t; });
    if (st.prepared && !sameTypes) {
        SQLFreeStmt(st.handle, SQL_CLOSE);
        st.prepared = false;
    }
    if (!st.prepared) {
        check(st, SQLPrepareW(st.handle, odbc::wide(m_odbcSql), SQL_NTS),
            QStringLiteral("O comando no banco de dados falhou."));
        st.prepared = true;
        st.types.clear();
        for (const BoundValue &b : st.values)
            st.types.push_back(b.sqlType);
    }
    const SQLRETURN rc = SQLExecute(st.handle);
    if (rc != SQL_NO_DATA) check(st, rc, QStringLiteral("O comando no banco de dados falhou."));
    return rc;
}

// Keeps the rows the statement changed for rowsAffected, and returns them: a query's count of
// rows when the driver knows it.
SQLLEN Query::countRows(const Statement &st, SQLRETURN executed)
{
    SQLLEN count = -1;
    if (executed != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(st.handle, &count)))
        m_rowsAffected = count;
    else
        m_rowsAffected = executed == SQL_NO_DATA ? 0 : -1;
    return count;
}

SQLSMALLINT Query::columnCount(const Statement &st) const
{
    SQLSMALLINT columns = 0;
    check(st, SQLNumResultCols(st.handle, &columns),
        QStringLiteral("Não foi possível ler as colunas do resultado da consulta."));
    return columns;
}

void Query::fetchRows(const Statement &st, SQLSMALLINT count, SQLLEN counted)
{
    Columns columns = describeColumns(st.handle, count, *this);
    DataSet::Rows rows;
    if (counted > 0) {
        growOnHugePages(rows.cells, static_cast<size_t>(counted) * static_cast<size_t>(count));
        growOnHugePages(rows.pending, static_cast<size_t>(counted));
    }
    const bool postgresql = database().dialect().kind() == Dialect::Kind::PostgreSQL;
    if (!BlockReader(
            st.dbc, st.handle, columns.defs, columns.sqlTypes, columns.sizes, *this, postgresql)
             .run(rows))
        readValueByValue(st.handle, columns, rows, *this);
    setContents(std::move(columns.defs), std::move(rows));
}

Query &prepared(
    std::unique_ptr<Query> &slot, Database &database, const QString &sql, SourceLocation from)
{
    if (!slot) {
        slot = std::make_unique<Query>(database);
        slot->prepare();
    }
    // Another text is the slot's from now on; the same text leaves the query as it is.
    if (slot->sql() != sql) slot->setSql(sql, from);
    return *slot;
}

const std::vector<Param *> &KeptStatements::rowParams(Query &q, const char *stem, qsizetype rows)
{
    std::vector<Param *> &params = m_rowParams[{ &q, stem }];
    for (qsizetype i = static_cast<qsizetype>(params.size()); i < rows; ++i)
        params.push_back(&q.param(QLatin1String(stem) + QString::number(i)));
    return params;
}

} // namespace db

#pragma once
// ODBC plumbing shared by Database and Query. SQLWCHAR is UTF-16 with unixODBC, as QString is.

#include "db/DbError.h"
#include "db/OdbcTypes.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

namespace db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 16-bit SQLWCHAR");

inline SQLWCHAR *wide(const QString &s)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(s.utf16()));
}
// fromUtf16 takes a leading U+FEFF or U+FFFE for a byte-order mark; only such a text needs it,
// every other is copied as it is (the converter costs more than the copy).
inline QString fromWide(const SQLWCHAR *s, qsizetype length)
{
    if (!s || length <= 0 || s[0] == 0xFEFF || s[0] == 0xFFFE)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(s), length);
    return QString(reinterpret_cast<const QChar *>(s), length);
}

// Every diagnostic record of the handle.
std::vector<DiagnosticRecord> records(SQLSMALLINT handleType, SQLHANDLE handle);

// Throws Error(kind) with the first record's message (or `fallback` when the driver left none),
// all records, and the statement details in `context`.
[[noreturn]] void raise(Error::Kind kind, SQLSMALLINT handleType, SQLHANDLE handle,
    const QString &fallback, Diagnostics context = {});

inline void check(SQLRETURN rc, Error::Kind kind, SQLSMALLINT handleType, SQLHANDLE handle,
    const QString &fallback, const Diagnostics &context = {})
{
    if (!SQL_SUCCEEDED(rc)) raise(kind, handleType, handle, fallback, context);
}

// The sink of OdbcTypes.h, when one is set.
const OdbcTypeSink *typeSink();

inline void reportType(OdbcTypeUse::Kind kind, SQLSMALLINT cType, SQLSMALLINT sqlType, int position,
    QStringView name, QStringView sql, SQLULEN columnSize = 0, SQLSMALLINT oracleSqlType = 0,
    bool oracleRefuses = false)
{
    if (const OdbcTypeSink *sink = typeSink())
        (*sink)({ kind, cType, sqlType, position, name, sql, columnSize, oracleSqlType,
            oracleRefuses });
}

// VK_ODBC_TEXT=utf8 in the environment (docs/oracle.md, "Text binds"): texts go as their UTF-8
// bytes (SQL_C_CHAR) instead of wide characters. Read once; a value the library does not know
// throws Error(State) naming the ones it does, at every call (Database calls it before it
// connects or attaches).
bool textsAsUtf8();

// SQL_DBMS_NAME of a connection; empty when the handle cannot answer.
QString dbmsName(SQLHDBC dbc);

} // namespace db::odbc

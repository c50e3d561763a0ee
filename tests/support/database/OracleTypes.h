#pragma once
// The C and SQL types Oracle's own ODBC driver documents as supported, held against every bind
// and fetch the suite's statements make (db/OdbcTypes.h): the suite runs psqlODBC, which takes
// more than Oracle's driver does.

#include "db/OdbcTypes.h"

#include <QString>

namespace testdb {

// From the first test of the executable to its last, every use Oracle's driver refuses is a
// failure of the test that made it. Every executable linked to the database support does it.
void holdToOracleTypes();

// Empty when Oracle's driver takes the use; else why it does not. A text that Oracle's dialect
// binds in a national SQL type (SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR) is refused (the
// use's oracleSqlType, or its sqlType when that is not given), and so is one the Oracle dialect
// refuses as too long in the database's character set (oracleRefuses). A double is refused for a
// parameter named as a key, and for one the statement puts in a whole-number key column of the
// host's schema (compared with it, set to it, inserted in it, a procedure's "p_" argument that
// names it) or casts to a whole number (NUMERIC(p), NUMERIC(p, 0)).
QString oracleRefusal(const db::OdbcTypeUse &use);

// A parameter named as a key ("id", "id_…", "…_id", "sequencial_…", "codigo_…", "chave"...,
// or a procedure's argument "p_" and such a name):
// it must go in its integer column's type, not as a double.
bool isKeyName(QStringView name);

} // namespace testdb

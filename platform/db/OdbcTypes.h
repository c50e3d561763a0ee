#pragma once
// The C and SQL types of every value the library hands to the ODBC driver (a parameter's bind,
// with the SQL type it would have on Oracle) and takes from it (a column's bind or read), reported
// while a sink is set: the suite holds them to the types Oracle's own ODBC driver documents as
// supported, which it cannot run.

#include <QStringView>

#include <functional>

namespace db {

struct OdbcTypeUse {
    enum Kind { Bind, Fetch };
    Kind kind = Bind;
    short cType = 0;
    short sqlType = 0; // the parameter's, or the column's as the driver described it
    int position = 0;  // the marker's or the column's, from 1
    QStringView name;  // the parameter's; empty for a column
    QStringView sql;   // the statement's text as written (named parameters)
    unsigned long long columnSize = 0; // a parameter's, as bound; 0 for a column
    short oracleSqlType = 0;           // a parameter's SQL type in Oracle's dialect; 0 for a column
    // A parameter the Oracle dialect would refuse before sending it (a text past its limit in
    // the database's character set, Dialect::checkTextBind).
    bool oracleRefuses = false;
};

using OdbcTypeSink = std::function<void(const OdbcTypeUse &)>;

// Sets the sink (an empty one stops the reports) and returns the one it replaces. Not for use
// while a statement runs on another thread.
OdbcTypeSink setOdbcTypeSink(OdbcTypeSink sink);

} // namespace db

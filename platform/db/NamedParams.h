#pragma once
// Named parameters (":name") in SQL text, turned into ODBC markers ("?").

#include <QString>
#include <QStringList>

namespace db {

struct ParsedSql {
    QString odbcSql;         // the text with every parameter replaced by "?"
    QStringList markerNames; // the parameter name behind each "?", in order; repeats kept
    QStringList names;       // distinct names in order of first use
};

// A parameter is ":" followed by letters, digits or '_' (":empresa", ":1"). Text inside quotes
// ('...', "..."), comments (--, /* */) and dollar quotes is left alone, as are "::" casts and
// ":=" assignments. Names compare without regard to case; the first spelling is kept.
ParsedSql parseNamedParams(const QString &sql);

} // namespace db

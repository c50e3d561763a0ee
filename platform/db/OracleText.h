#pragma once
// For the suite's Oracle checks (scripts/check-oracle-grammar.py): with VK_ORACLE_SQL_DIR naming
// a folder, the PostgreSQL dialect keeps the Oracle text of every point it renders, and each
// statement run on a PostgreSQL connection (a query's, a unit of work's savepoints) is written to
// a file of that folder in its Oracle form: the text with each PostgreSQL point replaced by its
// Oracle twin, the kind of value bound to each of its markers, and the source file that gave the
// text (relative to the source tree: a test's own statement comes from tests/, and the check
// leaves it out), or, for a text built rather than run (built, Dialect::choose), the file and line
// that made it. Each process writes a file of its own, named after its program and its
// process id, and only adds to it. Without the variable nothing is kept or written.
#include "db/SourceLocation.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace db {

class Dialect;

namespace oracletext {

// Each marker's name and the kind of value bound to it: "text", "number", "date" or "bytes";
// "empty text" for a text of no characters, which Oracle takes for NULL.
using BindKinds = QList<std::pair<QString, QString>>;
// The kind of a value bound with this ODBC SQL type.
QString kindOf(short sqlType);

bool recording();
// The Oracle form of a text made with the PostgreSQL dialect (the text itself when not recording).
QString render(const QString &postgresqlText);
// For a test of what is recorded: called with the Oracle text of every statement recorded after
// it (while recording), in order, repeats included; the one it replaces is returned.
using Observer = std::function<void(const QString &oracleText)>;
Observer setObserver(Observer observer);

// A statement text the library makes and hands to whoever runs it (a test's own query among
// them): returned as it is, and recorded (while recording) as the library's, from the file and
// line that made it, so that whichever query runs it the check holds it as the library's.
// Dialect::choose records the Oracle side of a dialect's choice the same way.
QString built(const QString &text, SourceLocation from = SourceLocation::current());

// Called for every statement run on a connection, once its values are bound; `from` is where its
// text was written.
void ranStatement(const Dialect &dialect, const QString &sql, const BindKinds &binds = {},
    SourceLocation from = SourceLocation::current());

} // namespace oracletext

} // namespace db

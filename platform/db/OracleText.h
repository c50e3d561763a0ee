#pragma once
// For the suite's Oracle grammar check (tools/oracle-grammar): with VK_ORACLE_SQL_DIR naming a
// folder, the PostgreSQL dialect keeps the Oracle text of every point it renders, and each
// statement a query runs is written to a file of that folder (one per program) in its Oracle
// form: the text with each PostgreSQL point replaced by its Oracle twin. Without the variable
// nothing is kept or written.
#include <QString>

namespace db {

class Dialect;

namespace oracletext {
bool recording();
// The Oracle form of a text made with the PostgreSQL dialect (the text itself when not recording).
QString render(const QString &postgresqlText);
// Called by Query for every statement it runs.
void ranStatement(const Dialect &dialect, const QString &sql);
} // namespace oracletext

} // namespace db

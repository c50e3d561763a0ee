#include "db/DbError.h"

namespace db {

QString Diagnostics::toString() const
{
    QStringList out;
    for (const auto &r : records)
        out << QStringLiteral("[%1] (%2) %3").arg(r.sqlState).arg(r.nativeError).arg(r.message);
    if (!sql.isEmpty()) out << QStringLiteral("SQL: ") + sql;
    if (!boundValues.isEmpty())
        out << QStringLiteral("Parâmetros: ") + boundValues.join(QStringLiteral(", "));
    return out.join(u'\n');
}

Error::Error(Kind kind, const QString &message, Diagnostics diagnostics)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_diagnostics(std::move(diagnostics))
{
}

QString Error::sqlState() const
{
    return m_diagnostics.records.empty() ? QString() : m_diagnostics.records.front().sqlState;
}

} // namespace db

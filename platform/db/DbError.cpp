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

QString Error::kindName(Kind kind)
{
    switch (kind) {
    case Connect:
        return QStringLiteral("Connect");
    case Handle:
        return QStringLiteral("Handle");
    case Statement:
        return QStringLiteral("Statement");
    case Parameter:
        return QStringLiteral("Parameter");
    case Field:
        return QStringLiteral("Field");
    case Conversion:
        return QStringLiteral("Conversion");
    case Transaction:
        return QStringLiteral("Transaction");
    case State:
        return QStringLiteral("State");
    }
    return QStringLiteral("?");
}

QString Error::technicalText() const
{
    QStringList out { QStringLiteral("Erro do banco de dados (%1)").arg(kindName(m_kind)) };
    if (const QString state = sqlState(); !state.isEmpty())
        out << QStringLiteral("SQLSTATE: ") + state;
    if (const QString details = m_diagnostics.toString(); !details.isEmpty()) out << details;
    return out.join(u'\n');
}

QString Error::sqlState() const
{
    return m_diagnostics.records.empty() ? QString() : m_diagnostics.records.front().sqlState;
}

} // namespace db

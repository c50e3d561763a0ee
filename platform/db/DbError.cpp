/*
 * Builds the exception that carries a database failure and renders its details as text. The short
 * message goes to the runtime_error base as UTF-8, while the diagnostics are moved into the object
 * and become text when technicalText() asks for them.
 */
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
        return QStringLiteral("conexão");
    case Handle:
        return QStringLiteral("conexão do sistema");
    case Statement:
        return QStringLiteral("comando");
    case Parameter:
        return QStringLiteral("parâmetro");
    case Field:
        return QStringLiteral("campo");
    case Conversion:
        return QStringLiteral("conversão");
    case Transaction:
        return QStringLiteral("transação");
    case State:
        return QStringLiteral("estado");
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return QStringLiteral("?");
}

QString Error::technicalText() const
{
    QStringList out { QStringLiteral("Erro do banco de dados (%1)").arg(kindName(m_kind)) };
    // A failure without diagnostic records has no SQLSTATE; the line is then left out instead of
    // printed with nothing after the label.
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

/*
 * Keeps raw lines and splits one at its first equals sign on each access, so a value may itself
 * contain equals signs. Lookups by name go through the linear scan in indexOf().
 */
#include "db/DbParams.h"

namespace db {

QString Params::text() const
{
    QString out;
    for (const auto &line : m_lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

void Params::setText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = t.split(u'\n');
    // "a=1" with its line end splits into "a=1" and an empty piece, which would otherwise stay as
    // a nameless line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty()) m_lines.removeLast();
}

int Params::indexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        if (nameAt(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString Params::nameAt(int i) const
{
    const QString &line = m_lines.at(i);
    const auto eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString Params::valueAt(int i) const
{
    const QString &line = m_lines.at(i);
    const auto eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString Params::value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : valueAt(i);
}

void Params::setValue(const QString &name, const QString &value)
{
    const int i = indexOf(name);
    if (value.isEmpty()) {
        // Only the first match goes: a later duplicate of the name then becomes the one found.
        if (i >= 0) m_lines.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines << line;
}

} // namespace db

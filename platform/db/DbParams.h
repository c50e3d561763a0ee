#pragma once
// A list of "name=value" lines, as a database component keeps its connection parameters.
// Names match without regard to case; the first line with a name wins.

#include <QString>
#include <QStringList>

namespace db {

class Params {
public:
    Params() = default;
    explicit Params(const QStringList &lines)
        : m_lines(lines)
    {
    }

    // Every line followed by CR LF; setText splits on CR LF or LF and drops a final empty line.
    QString text() const;
    void setText(const QString &text);

    const QStringList &lines() const { return m_lines; }
    int count() const { return static_cast<int>(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    void clear() { m_lines.clear(); }

    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    // Empty when the name is missing.
    QString value(const QString &name) const;
    // Replaces the first line of that name or appends one; an empty value removes the line.
    void setValue(const QString &name, const QString &value);

    QString nameAt(int i) const;
    QString valueAt(int i) const;

private:
    int indexOf(const QString &name) const;
    QStringList m_lines;
};

} // namespace db

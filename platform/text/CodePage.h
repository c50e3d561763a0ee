#pragma once
// Text in the 8-bit code pages of the host's files and services. Inside, text is UTF-16.

#include <QByteArray>
#include <QString>

namespace text {

// Characters that the code page lacks become '?'.
QByteArray toWindows1252(const QString &s);
QString fromWindows1252(const QByteArray &bytes);

QByteArray toLatin1Checked(const QString &s); // ISO-8859-1, '?' for what it lacks

// Any code page Qt knows by name ("UTF-8", "ISO-8859-1", "windows-1252"); throws
// std::invalid_argument for an unknown name.
QByteArray encode(const QString &s, const QByteArray &codePage);
QString decode(const QByteArray &bytes, const QByteArray &codePage);

} // namespace text
